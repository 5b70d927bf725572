#pragma once

// The "Voice model" group of the mode editor page: the voice model (with the link to the model
// library's voice models; a chosen model that is not on disk is shown so, with its download
// under it), the language (the streaming model's own list while it is chosen) and "Translate to
// English", dimmed while the language is English.

#include <QWidget>

class ModeEditView;
class ModelDownloadNote;
class QComboBox;
class SwitchButton;

class VoiceModelSection : public QWidget {
    Q_OBJECT
public:
    explicit VoiceModelSection(ModeEditView& page, QWidget* parent = nullptr);

    void redraw();

    QComboBox* modelPopUp() const { return model_; }
    QComboBox* languagePopUp() const { return language_; }
    SwitchButton* translateSwitch() const { return translate_; }
    ModelDownloadNote* missingModelNote() const { return missing_; }

private:
    ModeEditView& page_;
    QComboBox* model_;
    QComboBox* language_;
    SwitchButton* translate_;
    ModelDownloadNote* missing_;
};
