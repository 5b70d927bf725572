#pragma once

// The editor of one text replacement, shown in a panel at the right of the replacements page:
// "Replace this" (one line, no line breaks) and "With this" (several lines, 100 pixels high,
// scrolling), the trash button while an existing entry is edited, Cancel (Escape) and the
// primary button (Ctrl+Enter), "Create & draft new" or "Save", usable only while both texts have
// characters. It works on the page's draft; a failed save shows why under the buttons. After
// "Create & draft new" the keys go to "Replace this" again, for the next entry.

#include <QWidget>

class KeyHintButton;
class QBoxLayout;
class QLabel;
class ReplacementsModel;
class ResizingTextView;
class SymbolButton;

class ReplacementSheet : public QWidget {
    Q_OBJECT
public:
    explicit ReplacementSheet(ReplacementsModel& model, QWidget* parent = nullptr);

    ResizingTextView* originalField() const { return original_; }
    ResizingTextView* replacementField() const { return replacement_; }
    KeyHintButton* primaryButton() const { return primary_; }
    KeyHintButton* cancelButton() const { return cancel_; }
    SymbolButton* deleteButton() const { return delete_; }
    QString error() const;

    static constexpr int sheetWidth = 400;
    // As wide as `sheetWidth` where there is room; narrower pages get a narrower sheet.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Cancel and the primary button side by side where they fit, else one above the other.
    void arrangeButtons();

    ReplacementsModel& model_;
    ResizingTextView* original_;
    ResizingTextView* replacement_;
    SymbolButton* delete_;
    KeyHintButton* cancel_;
    KeyHintButton* primary_;
    QLabel* error_;
    QBoxLayout* actions_;
};
