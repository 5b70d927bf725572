#pragma once

// The settings of modes in the user defaults. The Parla mode has no file: its three variable
// settings live here.

#include "Platform/UserDefaults.h"

namespace ModeSettings {
inline const DefaultsKey<QString> activeModeKey{"activeModeKey", QStringLiteral("default")};
inline const DefaultsKey<bool> realtimeResultsEnabled{"realtimeResultsEnabled", false};
inline const DefaultsKey<bool> parlaModeEnabled{"parlaModeEnabled", false};
inline const DefaultsKey<QString> parlaModeLanguageModelID{"parlaModeLanguageModelID",
                                                           QStringLiteral("pv-claude-3-5-sonnet")};
inline const DefaultsKey<QString> parlaModeVoiceModelID{"parlaModeVoiceModelID", QStringLiteral("small")};
inline const DefaultsKey<QString> parlaModeLanguage{"parlaModeLanguage", QStringLiteral("en")};
} // namespace ModeSettings
