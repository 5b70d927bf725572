/*
 * Pure functions that map the dictation's state, sizes and texts to what the window shows. They
 * keep nothing between calls and touch no widgets, so they may be called in any order. An open
 * switcher outranks the dictation's state: it decides the header and suppresses both the live text
 * and the result. The height rules cap a section by its content, by a fixed maximum and by the
 * room it is given.
 */
#include "Views/Recording/RecordingViewRules.h"

#include "Views/Recording/MarkdownConverter.h"

#include <algorithm>

namespace RecordingViewRules {

// The order of the checks is the priority: the switcher hides even a pending cancel confirmation,
// and that hides whatever the recording state would show.
Header header(bool showModeSwitchView, std::optional<ApplicationState::DisplayState> displayState,
              RecordingState state) {
    if (showModeSwitchView) {
        return Header::modeSwitcher;
    }
    if (displayState == ApplicationState::DisplayState::cancelRecording) {
        return Header::cancelConfirmation;
    }
    switch (state) {
    case RecordingState::initializing:
    case RecordingState::recording:
    case RecordingState::processing:
        return Header::wave;
    case RecordingState::ready:
        return Header::readyHint;
    case RecordingState::printing:
    case RecordingState::complete:
        break;
    }
    return Header::none;
}

bool showsLiveText(bool showModeSwitchView, RecordingState state, bool realtimeOutput) {
    return !showModeSwitchView && state == RecordingState::recording && realtimeOutput;
}

bool showsResult(bool showModeSwitchView, RecordingState state) {
    return !showModeSwitchView && (state == RecordingState::printing || state == RecordingState::complete);
}

bool showsNoVoiceFound(RecordingState state, const QString& resultText) {
    return state == RecordingState::complete && resultText.isEmpty();
}

int modeSwitcherHeight(int modeCount) {
    return std::max(80, 45 * modeCount);
}

// The smallest of the three wins: a report of 0 still gives 40, 300 gives 340, and 700 stops at
// 600 or at a smaller room.
int htmlAreaHeight(int reportedHeight, int room) {
    return std::min({reportedHeight + 40, maximumTextHeight, room});
}

// With 500 available and 470 taken, the result is 60 rather than 30, so the window may then need
// more than the available height.
int roomForText(int availableHeight, int othersHeight) {
    return std::max(availableHeight - othersHeight, minimumTextRoom);
}

// Two chunks take 300; from three on the height stays at 450.
int chunkListHeight(int chunkCount) {
    return std::min(realtimeChunkHeight * chunkCount, realtimeMaxVisibleChunks * realtimeChunkHeight);
}

bool showsClipboardIndicator(bool contextFromClipboard, bool contextFromSelection,
                             const QString& clipboardContent, const QString& selectionContent) {
    return (contextFromClipboard || contextFromSelection) &&
           (!clipboardContent.isEmpty() || !selectionContent.isEmpty());
}

// The type is compared exactly, so an invalid variant or a number toggles instead of being
// converted to a bool.
bool switcherShownAfter(bool shown, const QVariant& object) {
    return object.typeId() == QMetaType::Bool ? object.toBool() : !shown;
}

QString diskNotice(const QString& problem) {
    if (problem.isEmpty()) {
        return {};
    }
    return QStringLiteral("Not saved to disk: %1. The recording is kept in memory and written as soon as the "
                          "disk has room again.")
        .arg(problem);
}

QString liveTextStoppedText(const QString& reason) {
    return QStringLiteral("Live text stopped: ") + reason +
           QStringLiteral("; the recording will be transcribed when you stop");
}

QString streamedHtml(const QString& resultText, const QString& preresultText) {
    // The placeholder travels through the Markdown conversion in place of the unconfirmed text.
    // The span can only go in afterwards, since the converter would escape its tags, and the
    // unconfirmed text is escaped here because it bypasses the converter.
    const QString placeholder = QStringLiteral("{{ preresultText }}");
    QString html = MarkdownConverter::convert(resultText + u' ' + placeholder, true);
    const QString gray = QStringLiteral("<span style=\"color: gray\">") +
                         MarkdownConverter::escape(preresultText) + QStringLiteral("</span>");
    return html.replace(placeholder, gray);
}

} // namespace RecordingViewRules
