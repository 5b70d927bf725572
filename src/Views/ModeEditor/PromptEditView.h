#pragma once

// The prompt editor of a mode: its prompt, its prompt examples and the use of copied text,
// each change saved through the working copy, with a "Saved" indicator of its own that shows
// only after the copy was written (a failed write shows why instead). New and duplicated examples
// go to the top of the list; each example's card has a menu to duplicate or delete it. The view
// follows the copy: a mode changed elsewhere is shown as it is now. Main thread.

#include <QUuid>
#include <QWidget>
#include <vector>

class FittedLabel;
class InfoButtonView;
class ModeWorkingCopy;
class PromptExampleView;
struct PromptExample;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class ResizingTextView;
class SavedIndicator;
class SwitchButton;

class PromptEditView : public QWidget {
    Q_OBJECT
public:
    explicit PromptEditView(ModeWorkingCopy& mode, QWidget* parent = nullptr);

    // The mode's name followed by " Prompt".
    QString title() const;
    ResizingTextView* promptField() const { return prompt_; }
    SwitchButton* copiedTextSwitch() const { return copiedTextSwitch_; }
    ResizingTextView* contextTemplateField() const { return contextTemplate_; }
    QWidget* emptyState() const { return emptyState_; }
    QPushButton* emptyStateAddButton() const { return emptyStateAdd_; }
    QWidget* examplesHeader() const { return examplesHeader_; }
    QPushButton* addExampleButton() const { return headerAdd_; }
    const std::vector<PromptExampleView*>& exampleRows() const { return rows_; }
    SavedIndicator* savedIndicator() const { return savedIndicator_; }
    QLabel* saveError() const { return saveError_; }
    // The menu an example's card opens on a secondary click ("Duplicate", "Delete").
    QMenu* exampleMenu(const QUuid& id);

    void addExample();
    void duplicateExample(const QUuid& id);
    void deleteExample(const QUuid& id);

private:
    QWidget* makeCopiedTextCard();
    QWidget* makeEmptyState();
    void showMode();
    void showExamples();
    PromptExampleView* makeExampleRow(const PromptExample& example);
    void openExampleMenu(PromptExampleView* row);

    ModeWorkingCopy& mode_;
    FittedLabel* title_;
    SavedIndicator* savedIndicator_;
    QLabel* saveError_;
    ResizingTextView* prompt_;
    SwitchButton* copiedTextSwitch_ = nullptr;
    ResizingTextView* contextTemplate_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QPushButton* emptyStateAdd_ = nullptr;
    QWidget* examplesHeader_;
    QPushButton* headerAdd_;
    QVBoxLayout* examplesLayout_;
    std::vector<PromptExampleView*> rows_;
};
