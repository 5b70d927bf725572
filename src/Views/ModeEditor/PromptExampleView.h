#pragma once

// One example of a mode's prompt as a collapsible card: collapsed, a header line "Example" with
// the start of the input; expanded, an editor for the input (what the user would dictate) and one
// for the output (what the language model should answer). Each edit is reported with both texts;
// the owner changes the mode and attaches the card's menu (duplicate, delete). Main thread.

#include "Modes/PromptExample.h"
#include "Views/Kit/SettingsCard.h"

class ElidedLabel;
class QPushButton;
class ResizingTextView;
class SymbolView;

class PromptExampleView : public SettingsCard {
    Q_OBJECT
public:
    explicit PromptExampleView(const PromptExample& example, QWidget* parent = nullptr);

    const QUuid& exampleID() const { return id_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Shows the example's texts as they are now, without reporting them as edits.
    void showExample(const PromptExample& example);

    QPushButton* header() const { return header_; }
    QString previewText() const;
    ResizingTextView* inputEditor() const { return input_; }
    ResizingTextView* outputEditor() const { return output_; }

Q_SIGNALS:
    void edited(const QUuid& id, const QString& input, const QString& output);

private:
    void reportEdit();

    QUuid id_;
    bool expanded_ = false;
    QPushButton* header_;
    ElidedLabel* preview_;
    SymbolView* chevron_;
    QWidget* editors_;
    ResizingTextView* input_;
    ResizingTextView* output_;
};
