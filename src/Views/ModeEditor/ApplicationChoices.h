#pragma once

// The list the application picker offers: every installed application once by name (the name is
// what a mode stores and what the frontmost application is compared with), sorted as a person
// reads a list: letter case and accents aside, the same in every language.

#include "Platform/Workspace.h"

#include <vector>

std::vector<InstalledApplication> applicationChoices(std::vector<InstalledApplication> installed);
