/*
 * Turns a dictation state and a few plain values into what the bottom bar shows. The functions
 * keep no state and touch no widget, so equal input gives equal output. BottomBarView::refresh
 * asks them again on each run instead of remembering earlier answers.
 */
#include "Views/Recording/BottomBarRules.h"

namespace BottomBarRules {

BottomBarLook look(RecordingState state) {
    const QString record = QStringLiteral("Record");
    const QString close = QStringLiteral("Close");
    switch (state) {
    case RecordingState::initializing:
        return {
            QStringLiteral("IconLoading"), QStringLiteral("Starting up"), false, record, close, 0.5, true};
    case RecordingState::ready:
        return {QStringLiteral("Icon"), QStringLiteral("Ready"), false, record, close, 1, true};
    case RecordingState::recording:
        return {QStringLiteral("IconRecording"),
                QStringLiteral("Recording"),
                false,
                QStringLiteral("Stop"),
                QStringLiteral("Cancel"),
                1,
                true};
    case RecordingState::processing:
    case RecordingState::printing:
        return {QStringLiteral("IconWorking"), QStringLiteral("Processing"), true, record, close, 0.5, false};
    case RecordingState::complete:
        // Leaving the switch here makes the "Done" look the answer for a value outside the
        // enumerators as well, so the function returns a full look on every path.
        break;
    }
    return {QStringLiteral("IconComplete"), QStringLiteral("Done"), false, record, close, 1, true};
}

QString progressText(int progress) {
    return QString::number(progress) + u'%';
}

QString activeAppName(const std::optional<WorkspaceApplication>& application) {
    if (!application) {
        return {};
    }
    return application->domain ? *application->domain : application->name;
}

bool showsModeButton(bool showModeSwitchView, int modeCount) {
    return !showModeSwitchView && modeCount > 1;
}

} // namespace BottomBarRules
