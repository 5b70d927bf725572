#pragma once

// The random text lives with the text utilities.
#include "Core/TextUtilities.h"
