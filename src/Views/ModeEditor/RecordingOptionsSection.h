#pragma once

// The "Recording and context" group of the mode editor page: "Record from system audio",
// "Identify Speakers", "Realtime", "Use application context" and, only for a mode that still has
// it on, "Literal punctuation (Deprecated)"; the activation editor closes the group.

#include <QWidget>

class ActivationView;
class ModeEditView;
class SwitchButton;

class RecordingOptionsSection : public QWidget {
    Q_OBJECT
public:
    explicit RecordingOptionsSection(ModeEditView& page, QWidget* parent = nullptr);

    void redraw();

    SwitchButton* systemAudioSwitch() const { return systemAudio_; }
    SwitchButton* identifySpeakersSwitch() const { return identifySpeakers_; }
    SwitchButton* realtimeSwitch() const { return realtime_; }
    SwitchButton* applicationContextSwitch() const { return applicationContext_; }
    SwitchButton* literalPunctuationSwitch() const { return literalPunctuation_; }
    // Whether the literal punctuation row is shown.
    bool isShowingLiteralPunctuation() const;

private:
    ModeEditView& page_;
    SwitchButton* systemAudio_ = nullptr;
    SwitchButton* identifySpeakers_ = nullptr;
    SwitchButton* realtime_ = nullptr;
    SwitchButton* applicationContext_ = nullptr;
    SwitchButton* literalPunctuation_ = nullptr;
    QWidget* literalPunctuationRow_ = nullptr;
};
