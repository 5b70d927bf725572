#pragma once

// The plain-text editor inside ResizingTextView, with the rules of TextViewRules: no line breaks
// where new lines are not allowed (typed or pasted), Tab and Shift-Tab moving the focus, Return
// handed to an optional callback, the caret at the start when the focus arrives, and the wheel
// passed on to the surrounding view when the field must not scroll. setText() replaces the text
// only when it differs, so the caret, the selection and the undo history survive a refresh, and
// textEdited() reports only the user's changes, never a setText().

#include "Views/Kit/TextViewRules.h"

#include <QPlainTextEdit>
#include <functional>

class TextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);

    void setEditable(bool editable);
    void setSelectable(bool selectable);
    void setScrollable(bool scrollable);
    bool isScrollable() const { return scrollable_; }
    void setCanHaveNewLineCharacters(bool allowed) { keys_.canHaveNewLineCharacters = allowed; }
    bool canHaveNewLineCharacters() const { return keys_.canHaveNewLineCharacters; }
    void setFocusesNextKeyViewByTabKey(bool moves) { keys_.focusesNextKeyViewByTabKey = moves; }
    void setOnInsertNewline(std::function<bool()> callback) { keys_.onInsertNewline = std::move(callback); }
    void setOnFocusChanged(std::function<void(bool)> callback) { onFocusChanged_ = std::move(callback); }

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void contentChanged();

    TextViewRules::KeySettings keys_;
    std::function<void(bool)> onFocusChanged_;
    bool scrollable_ = false;
    bool settingText_ = false;
};
