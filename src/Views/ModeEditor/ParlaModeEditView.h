#pragma once

// The page of the special Parla mode: its language, voice model and language model, kept in
// the user defaults (the mode has no file); the mode manager reloads its modes after a change.

#include "Views/ModeEditor/ModeEditorContext.h"

#include <QWidget>

class ParlaModeEditView : public QWidget {
    Q_OBJECT
public:
    explicit ParlaModeEditView(ModeEditorContext context, QWidget* parent = nullptr);

Q_SIGNALS:
    void navigateBack();

private:
    ModeEditorContext context_;
};
