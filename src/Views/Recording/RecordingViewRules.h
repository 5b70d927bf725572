#pragma once

// What the recording window shows, decided from the dictation's state alone: the header, whether
// the live text and the result are shown, the sizes of the switcher and of the text areas, and
// whether the clipboard badge lies over the wave. Plain values, so the rules are tested as tables.

#include "App/ApplicationState.h"
#include "App/RecordingState.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace RecordingViewRules {

enum class Header { modeSwitcher, cancelConfirmation, wave, readyHint, none };

inline constexpr int waveHeight = 80;
inline constexpr int windowWidth = 600;
inline constexpr int realtimeMaxVisibleChunks = 3;
inline constexpr int realtimeChunkHeight = 150;
inline constexpr int maximumTextHeight = 600;
inline constexpr int minimumTextRoom = 60;
// The identifier of the cloud model whose live text streams in with an unconfirmed part.
inline const QString streamingModelID = QStringLiteral("pv-deepgram-nova-2");

Header header(bool showModeSwitchView, std::optional<ApplicationState::DisplayState> displayState,
              RecordingState state);
bool showsLiveText(bool showModeSwitchView, RecordingState state, bool realtimeOutput);
bool showsResult(bool showModeSwitchView, RecordingState state);
// "No voice found in recording" in place of the result.
bool showsNoVoiceFound(RecordingState state, const QString& resultText);
int modeSwitcherHeight(int modeCount);
// The height of an HTML text area for the document height it reported (0 before the first
// report), without the 20 above it, in at most `room` pixels (the text then scrolls).
int htmlAreaHeight(int reportedHeight, int room = maximumTextHeight);
// The room a growing section (a text area, the chunk list, the switcher) has so that the window
// fits a screen area `availableHeight` high, the other sections taking `othersHeight`; never
// less than the smallest useful text area.
int roomForText(int availableHeight, int othersHeight);
int chunkListHeight(int chunkCount);
bool showsClipboardIndicator(bool contextFromClipboard, bool contextFromSelection,
                             const QString& clipboardContent, const QString& selectionContent);
// Whether the switcher is shown after a `modeChangeShow` event with `object`: a bool sets it,
// anything else toggles it.
bool switcherShownAfter(bool shown, const QVariant& object);
// The line under the header while something of the recording is not on disk (`problem` says why,
// "No space left on device"); empty while everything is written.
QString diskNotice(const QString& problem);
// What the live-text area says once the live text stopped for `reason`.
QString liveTextStoppedText(const QString& reason);
// The streamed live text as HTML: the confirmed text rendered from Markdown, followed by the
// unconfirmed text in a gray span.
QString streamedHtml(const QString& resultText, const QString& preresultText);

} // namespace RecordingViewRules
