#pragma once

#include "Audio/Recorder.h"
#include "Speech/AxEngine.h"
#include "nlohmann/json.hpp"
