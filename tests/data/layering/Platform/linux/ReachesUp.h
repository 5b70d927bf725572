#pragma once

#include "Foundation/Result.h"
#include "Platform/AudioBackend.h"
#include "Speech/ax/AxTypes.h"
