/*
 * Each constant pairs a stored name with the boolean used when nothing is stored, so changing a
 * name string loses sight of the value saved under the old one. Being inline, each is one object
 * shared by the source files that include it.
 */
#pragma once

// The application-level switches, with the defaults a first launch reads.

#include "Platform/UserDefaults.h"

namespace AppSwitches {
// AppDelegate writes true at the end of applicationDidFinishLaunching, so a first launch reads
// false until then.
inline const DefaultsKey<bool> hasLaunchedBefore{"hasLaunchedBefore", false};
inline const DefaultsKey<bool> recordingViewEnabled{"recordingViewEnabled", true};
inline const DefaultsKey<bool> closeRecordingViewEnabled{"closeRecordingViewEnabled", false};
inline const DefaultsKey<bool> errorLoggingEnabled{"errorLoggingEnabled", false};
inline const DefaultsKey<bool> showApplicationInDock{"showApplicationInDock", true};
inline const DefaultsKey<bool> completedOnboarding{"completedOnboarding", false};
inline const DefaultsKey<bool> menubarClickStartsRecording{"menubarClickStartsRecording", false};
inline const DefaultsKey<bool> pushToTalkEnabled{"pushToTalkEnabled", false};
inline const DefaultsKey<bool> launchOnLogin{"launchOnLogin", false};
} // namespace AppSwitches
