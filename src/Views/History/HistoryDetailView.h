#pragma once

// The detail of the selected recording: its text in one of three views (the result, the
// segments grouped by speaker, the language model's answer), the player bar with the waveform,
// copying and showing the folder, and the metadata sidebar. It owns the audio player and the
// playback clock (every 0.05 s while a player exists).

#include "Core/NotificationCenter.h"
#include "History/Recording.h"
#include "History/RecordingPlayer.h"
#include "Views/History/HistoryDesktop.h"
#include "Views/History/HistoryDetailRules.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class DisplayModeSwitch;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RecordingAudioPlayerBar;
class RecordingMetadataView;

class HistoryDetailView : public QWidget {
    Q_OBJECT
public:
    HistoryDetailView(HistoryDesktop desktop, QWidget* parent = nullptr);
    ~HistoryDetailView() override;

    // Another recording: playback stops and, unless it is the first one shown, the view follows
    // its contents (ai, else segments, else voice).
    void setRecording(const Recording& recording);
    // Nothing selected: an empty detail.
    void clearRecording();
    const std::optional<Recording>& recording() const { return recording_; }

    DisplayMode displayMode() const { return displayMode_; }
    void setDisplayMode(DisplayMode mode);
    QString textForDisplayMode() const;
    bool sidebarShown() const { return sidebarShown_; }
    void setSidebarShown(bool shown);

    double playbackTime() const { return playbackTime_; }
    bool playbackActive() const { return playbackActive_; }
    void playRecording(double fromSeconds);
    void pausePlayback();
    void seek(double seconds);
    void stopPlayback();
    // Copies the shown text; the "Copied" confirmation shows for 5 s when it worked.
    void copyToClipboard();
    void openFolder();

    RecordingAudioPlayerBar* playerBar() const { return playerBar_; }
    QLabel* copiedLabel() const { return copied_; }
    QLabel* playbackError() const { return playbackError_; }
    QWidget* textArea() const { return textArea_; }
    DisplayModeSwitch* modeSwitch() const { return modeSwitch_; }
    RecordingMetadataView* metadataView() const { return metadata_; }

Q_SIGNALS:
    void sidebarToggled(bool shown);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    bool setupPlayback();
    void updatePlaybackState();
    void setPlaybackTime(double seconds);
    void setPlaybackActive(bool active);
    void showPlaybackError(const QString& reason);
    void rebuildText();
    void refreshModes();

    HistoryDesktop desktop_;
    std::optional<Recording> recording_;
    DisplayMode displayMode_ = DisplayMode::voice;
    bool sidebarShown_ = false;
    double playbackTime_ = 0;
    bool playbackActive_ = false;
    std::unique_ptr<RecordingPlayer> player_;
    QTimer clock_;
    QLabel* title_;
    QLabel* copied_;
    DisplayModeSwitch* modeSwitch_;
    QToolButton* sidebarToggle_;
    QScrollArea* scroll_;
    QWidget* textArea_ = nullptr;
    QLabel* playbackError_;
    RecordingAudioPlayerBar* playerBar_;
    RecordingMetadataView* metadata_;
    Observation closedObservation_;
};
