#pragma once

// The "Language model" group of the mode editor page: "Enable AI", the language model and the
// first line of the prompt with "Change prompt…". With no language model to choose, one row
// leads to the model library instead.

#include <QWidget>

class ElidedLabel;
class ModeEditView;
class QComboBox;
class QPushButton;
class SwitchButton;

class LanguageModelSection : public QWidget {
    Q_OBJECT
public:
    explicit LanguageModelSection(ModeEditView& page, QWidget* parent = nullptr);

    // Shows the page's working copy and the models offered now.
    void redraw();

    SwitchButton* enableSwitch() const { return enable_; }
    QComboBox* modelPopUp() const { return model_; }
    QPushButton* changePromptButton() const { return changePrompt_; }
    QPushButton* browseButton() const { return browse_; }
    ElidedLabel* promptLine() const { return prompt_; }
    // Whether the row that leads to the model library stands in for the controls.
    bool isShowingDownloadRow() const;

private:
    QWidget* makeDownloadRow();
    QWidget* makeControls();

    ModeEditView& page_;
    QWidget* downloadRow_ = nullptr;
    QWidget* controls_ = nullptr;
    QWidget* enabledRows_ = nullptr;
    SwitchButton* enable_ = nullptr;
    QComboBox* model_ = nullptr;
    ElidedLabel* prompt_ = nullptr;
    QPushButton* changePrompt_ = nullptr;
    QPushButton* browse_ = nullptr;
};
