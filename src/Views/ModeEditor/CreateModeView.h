#pragma once

// The sheet that creates a mode from one of the built-in templates. It never closes itself: it
// reports the chosen template with `submitted` and a dismissal with `hideRequested`, and its
// owner decides whether it goes away.
//
// The templates of the mode manager as tiles in two columns, "Messages" selected when the sheet
// opens; a click selects a tile, "Create" hands on the selected template (nothing happens when
// no template carries the selected key), "Cancel", Escape and the window's close button ask to
// hide. The owner closes it with close(), hide() or accept(). 600 by 350, smaller on a smaller
// screen.

#include "Modes/Mode.h"

#include <QDialog>
#include <vector>

class ModeManager;
class ModeTemplateButton;
class QPushButton;

class CreateModeView : public QDialog {
    Q_OBJECT
public:
    explicit CreateModeView(ModeManager& modeManager, QWidget* parent = nullptr);

    const QString& selectedModeKey() const { return selectedModeKey_; }
    const std::vector<ModeTemplateButton*>& tiles() const { return tiles_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* createButton() const { return create_; }

Q_SIGNALS:
    void submitted(const Mode& templateMode);
    void hideRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void select(const Mode& templateMode);
    void submit();

    ModeManager& modeManager_;
    QString selectedModeKey_;
    std::vector<ModeTemplateButton*> tiles_;
    QPushButton* cancel_;
    QPushButton* create_;
};
