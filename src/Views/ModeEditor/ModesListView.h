#pragma once

// The page of the settings window's "Modes" tab: the meeting card ("Create Mode" opens the
// create sheet, "Create Meeting Mode" makes a mode from the meeting template at once), the list
// of modes, and in their place the editor of a chosen or created mode (the special mode's own
// page for the Parla mode). Its window title is what the window shows above it: "Modes" on the
// list, the mode's name in an editor. The editors' back and delete bring the list back.

#include "Modes/Mode.h"
#include "Views/ModeEditor/ModeEditorContext.h"

#include <QPointer>
#include <QWidget>

class CreateModeView;
class ModeEditView;
class ModeList;
class ParlaModeEditView;
class QAbstractButton;
class QMessageBox;

class ModesListView : public QWidget {
    Q_OBJECT
public:
    explicit ModesListView(ModeEditorContext context, QWidget* parent = nullptr);

    // Makes a mode from the template, writes it and opens its editor, which then switches the
    // first available language model on (when there is one) as its own switch does: a cloud model
    // only after the user agreed to the question; declined, the mode keeps it off. A mode that
    // cannot be written is not opened and the reason is shown.
    void createModeFromTemplate(const Mode& templateMode);
    // The same with the "meeting" template, or the first template when there is none.
    void createMeetingMode();
    void openCreateSheet();
    // Shows the mode's editor; none shows the list.
    void select(const std::optional<Mode>& mode);

    const std::optional<Mode>& selectedMode() const { return selected_; }
    ModeList* modeList() const { return list_; }
    ModeEditView* modeEditor() const;
    ParlaModeEditView* parlaModeEditor() const;
    CreateModeView* createSheet() const;
    QAbstractButton* createMeetingModeButton() const { return createMeeting_; }
    QAbstractButton* createModeButton() const { return createMode_; }
    QAbstractButton* newModeButton() const { return newMode_; }
    QMessageBox* failureAlert() const;

private:
    QWidget* makeListPage();
    QWidget* makeMeetingCard(QWidget* parent);
    void closeCreateSheet();

    ModeEditorContext context_;
    std::optional<Mode> selected_;
    QWidget* listPage_ = nullptr;
    ModeList* list_ = nullptr;
    QAbstractButton* createMeeting_ = nullptr;
    QAbstractButton* createMode_ = nullptr;
    QAbstractButton* newMode_ = nullptr;
    QPointer<ModeEditView> editor_;
    QPointer<ParlaModeEditView> parlaEditor_;
    QPointer<CreateModeView> sheet_;
    QPointer<QMessageBox> failure_;
};
