#pragma once

#include "Platform/PlatformServices.h"

// The Linux implementations of every platform service. Needs the QApplication to exist.
PlatformServices createLinuxPlatformServices();
