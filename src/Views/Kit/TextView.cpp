/*
 * Feeds keys, pastes and changes of the text through TextViewRules before the editor acts on them.
 * A key is classified by keyOf(), judged by actionFor() and carried out in keyPressEvent(); pasted
 * text is cleaned before it goes in, and contentChanged() catches line breaks that arrive any
 * other way. settingText_ is the shared switch that tells changes made by code from the user's:
 * textEdited() is emitted only while it is off.
 */
#include "Views/Kit/TextView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>

namespace {

// Shift and the keypad do not count as modifiers for Return, so Shift+Return is treated as Return,
// while Ctrl, Alt or Meta turn it into `other`. Shift-Tab normally arrives from Qt as Key_Backtab,
// which has its own case.
TextViewRules::Key keyOf(const QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
        return plain && !(event->modifiers() & Qt::ShiftModifier) ? TextViewRules::Key::tab
                                                                  : TextViewRules::Key::other;
    case Qt::Key_Backtab:
        return TextViewRules::Key::backtab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return plain ? TextViewRules::Key::returnKey : TextViewRules::Key::other;
    default:
        return TextViewRules::Key::other;
    }
}

bool isCommandReturn(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & Qt::ControlModifier);
}

} // namespace

TextView::TextView(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    // While the view is editable this leaves Tab to keyPressEvent(), where the rules decide;
    // otherwise Qt would move the focus before the key got there.
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    connect(this, &QPlainTextEdit::textChanged, this, &TextView::contentChanged);
    // Lines wrap at the view's width, yet the layout counts a few pixels beside a line that nearly
    // fills it as width to scroll to: with wrapping, nothing scrolls sideways. The range is emptied
    // once the editor has done with its scroll bars, never from within their update.
    connect(
        horizontalScrollBar(), &QScrollBar::rangeChanged, this,
        [this] {
            if (horizontalScrollBar()->maximum() > 0 && lineWrapMode() == WidgetWidth) {
                horizontalScrollBar()->setRange(0, 0);
            }
        },
        Qt::QueuedConnection);
}

void TextView::setText(const QString& text) {
    if (text == toPlainText()) {
        return;
    }
    // textChanged fires inside setPlainText(), so the flag has to be up before the call and may
    // drop right after it.
    settingText_ = true;
    setPlainText(text);
    settingText_ = false;
}

void TextView::setEditable(bool editable) {
    setReadOnly(!editable);
}

// setReadOnly() replaces the interaction flags, so a call to setEditable() undoes this one: set
// editable first, then selectable. Selecting by keyboard is given only to an editable view.
void TextView::setSelectable(bool selectable) {
    Qt::TextInteractionFlags flags = textInteractionFlags();
    flags.setFlag(Qt::TextSelectableByMouse, selectable);
    flags.setFlag(Qt::TextSelectableByKeyboard, selectable && !isReadOnly());
    setTextInteractionFlags(flags);
}

void TextView::setScrollable(bool scrollable) {
    scrollable_ = scrollable;
    setVerticalScrollBarPolicy(scrollable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TextView::contentChanged() {
    if (!keys_.canHaveNewLineCharacters) {
        const QString current = toPlainText();
        const QString cleaned = TextViewRules::withoutLineBreaks(current);
        if (cleaned != current) {
            QTextCursor cursor = textCursor();
            const int position = cursor.position();
            // setPlainText() enters this method again; that inner call finds clean text and stays
            // silent because the flag is up. The old value is put back, not false, since setText()
            // may be the one running. The outer call then reports a user's change once, already
            // cleaned.
            const bool wasSetting = settingText_;
            settingText_ = true;
            setPlainText(cleaned);
            settingText_ = wasSetting;
            cursor = textCursor();
            // The shorter text may end before the old caret: "a\nb" with the caret at 3 becomes
            // "ab" with the caret at 2.
            cursor.setPosition(qMin(position, int(cleaned.size())));
            setTextCursor(cursor);
        }
    }
    if (!settingText_) {
        Q_EMIT textEdited(toPlainText());
    }
}

bool TextView::event(QEvent* event) {
    // Ctrl+Return belongs to the window's default action, never to the text.
    if (event->type() == QEvent::ShortcutOverride && isCommandReturn(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TextView::keyPressEvent(QKeyEvent* event) {
    // The key comes here when no shortcut took it; left unaccepted, it goes on to the parent
    // widgets.
    if (isCommandReturn(event)) {
        event->ignore();
        return;
    }
    // actionFor() may run the onInsertNewline callback, so it is asked only once for each key
    // press.
    switch (TextViewRules::actionFor(keyOf(event), keys_)) {
    // The editor's own focusNextPrevChild() keeps the focus while it is editable.
    case TextViewRules::KeyAction::focusNext:
        QWidget::focusNextPrevChild(true);
        return;
    case TextViewRules::KeyAction::focusPrevious:
        QWidget::focusNextPrevChild(false);
        return;
    case TextViewRules::KeyAction::swallow:
        event->accept();
        return;
    case TextViewRules::KeyAction::insertLineBreak:
        if (!isReadOnly()) {
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
        }
        return;
    case TextViewRules::KeyAction::passOn:
        break;
    }
    // A Tab that the rules pass on goes in as a tab character; in a read-only view the base class
    // gets it.
    if (event->key() == Qt::Key_Tab && !isReadOnly()) {
        textCursor().insertText(QStringLiteral("\t"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextView::insertFromMimeData(const QMimeData* source) {
    if (keys_.canHaveNewLineCharacters || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Cleaning before the insertion keeps the caret behind the pasted piece and spares
    // contentChanged() from replacing the whole text. Lines are joined without a space: "one\ntwo"
    // goes in as "onetwo".
    textCursor().insertText(TextViewRules::withoutLineBreaks(source->text()));
    ensureCursorVisible();
}

void TextView::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // A click places the caret itself, so it is not moved then.
    if (event->reason() != Qt::MouseFocusReason) {
        moveCursor(QTextCursor::Start);
    }
    if (onFocusChanged_) {
        onFocusChanged_(true);
    }
}

void TextView::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // A context menu or a switch to another window takes the focus only for a while; the selection
    // stays, so that the menu can still act on it.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        // Put off until the focus change is over. With `this` as context, the call is dropped if
        // the view is destroyed first.
        QTimer::singleShot(0, this, [this] {
            QTextCursor cursor = textCursor();
            cursor.clearSelection();
            cursor.setPosition(0);
            setTextCursor(cursor);
        });
    }
    if (onFocusChanged_) {
        onFocusChanged_(false);
    }
}

void TextView::wheelEvent(QWheelEvent* event) {
    if (scrollable_) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    event->ignore(); // the enclosing view scrolls instead
}
