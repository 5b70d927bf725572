#pragma once

// The control bar at the foot of the history detail: the waveform between the elapsed and the
// total time, and the buttons to copy the shown text, show the folder, play or pause, switch
// the view of the text and show the metadata sidebar. It owns no audio: the detail sets its
// state and acts on its signals.

#include "History/Recording.h"
#include "Views/History/HistoryDetailRules.h"

#include <QWidget>

class DisplayModeSwitch;
class QAbstractButton;
class QLabel;
class QToolButton;
class RecordingWaveformView;
class SymbolButton;

class RecordingAudioPlayerBar : public QWidget {
    Q_OBJECT
public:
    explicit RecordingAudioPlayerBar(QWidget* parent = nullptr);

    void setRecording(const Recording& recording);
    // Nothing to play: no waveform, no times, no views.
    void clearRecording();
    void setPlaybackTime(double seconds);
    void setPlaybackActive(bool active);
    void setDisplayModes(const std::vector<DisplayMode>& options, DisplayMode current, bool disabled);
    void setSidebarShown(bool shown);

    RecordingWaveformView* waveform() const { return waveform_; }
    QAbstractButton* playButton() const;
    QString elapsedText() const;
    QString totalText() const;
    DisplayModeSwitch* modeSwitch() const { return modeSwitch_; }

Q_SIGNALS:
    void copyRequested();
    void revealRequested();
    void playRequested(double fromSeconds);
    void pauseRequested();
    void seekRequested(double seconds);
    void displayModeChosen(DisplayMode mode);
    void sidebarToggled(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double playbackTime_ = 0;
    qint64 durationMilliseconds_ = 0;
    bool playbackActive_ = false;
    QLabel* elapsed_;
    QLabel* total_;
    RecordingWaveformView* waveform_;
    SymbolButton* play_;
    SymbolButton* pause_;
    DisplayModeSwitch* modeSwitch_;
    QToolButton* sidebar_;
};
