#pragma once

// The small state the application delegate shares with the recording window: whether the quick
// mode switcher is shown, the context captured for the language model, when the toggle shortcut
// was last pressed, and what the window shows in place of its normal content.
//
// The plain fields are read and written from the dictation tasks as well as the main thread, so
// they sit behind a lock (the captured texts announce their changes); `displayState` is published
// and changes on the main thread only.

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>

class ApplicationState : public QObject {
    Q_OBJECT
public:
    enum class DisplayState { modeSwitch, cancelRecording };

    using QObject::QObject;

    bool isModeChangeShown() const { return isModeChangeShown_.load(); }
    void setModeChangeShown(bool shown) { isModeChangeShown_ = shown; }

    QString activeClipboardContent() const;
    void setActiveClipboardContent(const QString& text);
    QString activeSelectionContent() const;
    void setActiveSelectionContent(const QString& text);

    // Milliseconds since 1970.
    qint64 recordingStartedAt() const { return recordingStartedAt_.load(); }
    void setRecordingStartedAt(qint64 milliseconds) { recordingStartedAt_ = milliseconds; }

    // Main thread.
    std::optional<DisplayState> displayState() const { return displayState_; }
    void setDisplayState(std::optional<DisplayState> state);

Q_SIGNALS:
    // Emitted before observers read the new value through displayState().
    void displayStateChanged();
    // The captured clipboard or selection text changed; emitted on the thread that set it.
    void capturedContextChanged();

private:
    std::atomic<bool> isModeChangeShown_ = false;
    std::atomic<qint64> recordingStartedAt_ = 0;
    mutable std::mutex mutex_;
    QString activeClipboardContent_;
    QString activeSelectionContent_;
    std::optional<DisplayState> displayState_;
};
