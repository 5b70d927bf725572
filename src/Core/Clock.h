#pragma once

// The wall clock lives with the time utilities.
#include "Core/TimeUtilities.h"
