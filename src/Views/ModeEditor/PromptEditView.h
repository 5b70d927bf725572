#pragma once

// The prompt editor of a mode: its prompt, its prompt examples and the use of copied text,
// each change saved through the working copy, with a "Saved" indicator of its own.

#include <QWidget>

class ModeWorkingCopy;

class PromptEditView : public QWidget {
    Q_OBJECT
public:
    explicit PromptEditView(ModeWorkingCopy& mode, QWidget* parent = nullptr);

private:
    ModeWorkingCopy& mode_;
};
