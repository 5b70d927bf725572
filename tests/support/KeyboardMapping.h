#pragma once

// The X server's core keyboard mapping as it stands: every symbol of every key, read on a
// connection of its own; empty without an X server.

#include <vector>

std::vector<unsigned long> currentKeyboardMapping();
