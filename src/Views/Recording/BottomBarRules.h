#pragma once

// The bottom bar's look in each dictation state: the status icon and text, whether the progress
// percentage follows, the two button texts, the dimming, and whether the mode button lights up
// under the pointer. Plain values, tested as a table.

#include "App/RecordingState.h"
#include "Context/WorkspaceApplication.h"

#include <QString>
#include <optional>

struct BottomBarLook {
    QString statusIcon; // an image of resources/icons/
    QString statusText;
    bool showsProgress = false;
    QString transcribeButtonText;
    QString cancelButtonText;
    double opacity = 1;
    bool modeButtonHighlights = true;
};

namespace BottomBarRules {

BottomBarLook look(RecordingState state);
// "37%" for 37.
QString progressText(int progress);
// The name shown for the front application: its web domain when it has one (also an empty
// one), else its name; "" without a front application.
QString activeAppName(const std::optional<WorkspaceApplication>& application);
// The mode button shows only with more than one mode, and not while the switcher is open.
bool showsModeButton(bool showModeSwitchView, int modeCount);

} // namespace BottomBarRules
