// The text field and editor: what goes in, what Tab and Return do, the height that follows the
// text, the focus ring, and a refresh from outside that never echoes back or moves the caret.

#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/TextViewRules.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using TextViewRules::Key;
using TextViewRules::KeyAction;

TEST(TextViewRules, KeysAreDecidedByTheFieldsSettings) {
    struct Case {
        Key key;
        bool newLines;
        bool tabMovesFocus;
        std::optional<bool> onInsertNewline; // none: no callback
        KeyAction action;
    };
    // Return asks the callback first, if there is one. An answer of true means it was handled, so
    // the key is swallowed; false leaves the choice to the new-line setting, which inserts a break
    // or swallows the key. Tab and Backtab move the focus only while that setting is on, and other
    // keys pass on even when a callback would answer true.
    const Case cases[] = {
        {Key::returnKey, false, true, std::nullopt, KeyAction::swallow},
        {Key::returnKey, true, true, std::nullopt, KeyAction::insertLineBreak},
        {Key::returnKey, true, true, true, KeyAction::swallow},
        {Key::returnKey, true, true, false, KeyAction::insertLineBreak},
        {Key::returnKey, false, true, false, KeyAction::swallow},
        {Key::tab, true, true, std::nullopt, KeyAction::focusNext},
        {Key::backtab, true, true, std::nullopt, KeyAction::focusPrevious},
        {Key::tab, true, false, std::nullopt, KeyAction::passOn},
        {Key::other, false, true, true, KeyAction::passOn},
    };
    for (const Case& c : cases) {
        int asked = 0;
        TextViewRules::KeySettings settings{c.newLines, c.tabMovesFocus, nullptr};
        if (c.onInsertNewline) {
            // The answer is copied into the callback, while the counter is shared by reference so
            // that the test can see how often it was asked.
            settings.onInsertNewline = [&, answer = *c.onInsertNewline] {
                ++asked;
                return answer;
            };
        }
        EXPECT_EQ(TextViewRules::actionFor(c.key, settings), c.action)
            << int(c.key) << " new lines " << c.newLines << " tab " << c.tabMovesFocus;
        // Return asks the callback exactly once, even in a field without new lines. The last row
        // has a callback too, but another key, so it expects zero.
        EXPECT_EQ(asked, c.key == Key::returnKey && c.onInsertNewline ? 1 : 0);
    }
    // Only a lone line break is refused on entry. A longer text that contains breaks is let in and
    // has them removed afterwards; otherwise pasting two lines would insert nothing.
    EXPECT_FALSE(TextViewRules::allowsInsertion(QStringLiteral("\n"), false));
    EXPECT_TRUE(TextViewRules::allowsInsertion(QStringLiteral("a\nb"), false)) << "cleaned after pasting";
    // All three forms of line break are removed and nothing takes their place, so the words on
    // either side join up.
    EXPECT_EQ(TextViewRules::withoutLineBreaks(QStringLiteral("a\nb\r\nc\rd")), QStringLiteral("abcd"));
}

// Puts two text boxes and a plain line edit into one active window. The field is a single line
// without line breaks, the editor keeps the default behaviour, and the line edit gives Tab
// somewhere to go after them.
class TextViewTest : public testing::Test {
protected:
    void SetUp() override {
        layout->addWidget(&field);
        layout->addWidget(&editor);
        layout->addWidget(&next);
        window.resize(400, 400);
        window.show();
        window.activateWindow();
        // Widgets have the keyboard focus only in an active window. A failure here keeps the test
        // body from running, where every focus check would fail for the wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The window must stay the first member. Members are destroyed in reverse order, so the line
    // edit and both boxes leave the window before it goes; declared after them, it would delete
    // children that are not on the heap.
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    ResizingTextView field{
        {.placeholder = QStringLiteral("Original"), .lineLimit = 1, .canHaveNewLineCharacters = false}};
    ResizingTextView editor{{.placeholder = QStringLiteral("Replacement")}};
    QLineEdit next;
};

TEST_F(TextViewTest, ASingleLineFieldTakesNoLineBreakTypedOrPasted) {
    field.editor()->setFocus();
    QSignalSpy edits(&field, &ResizingTextView::textEdited);
    QTest::keyClicks(field.editor(), QStringLiteral("ab"));
    // Return is swallowed here, so the text stays at the two typed letters and the caret stays
    // behind them for the paste.
    QTest::keyClick(field.editor(), Qt::Key_Return);
    EXPECT_EQ(field.text(), QStringLiteral("ab"));

    QApplication::clipboard()->setText(QStringLiteral("c\nd"));
    field.editor()->paste();
    EXPECT_EQ(field.text(), QStringLiteral("abcd"));
    // Asking an empty list for its last entry is not allowed, so the test stops here if no edit
    // was reported.
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().at(0).toString(), QStringLiteral("abcd")) << "the binding gets the cleaned text";

    // The same keys in the editor, which allows line breaks, show that the refusal comes from the
    // field's options and not from the key handling in general.
    editor.editor()->setFocus();
    QTest::keyClicks(editor.editor(), QStringLiteral("x"));
    QTest::keyClick(editor.editor(), Qt::Key_Return);
    QTest::keyClicks(editor.editor(), QStringLiteral("y"));
    EXPECT_EQ(editor.text(), QStringLiteral("x\ny"));
}

TEST_F(TextViewTest, TabMovesTheFocusInsteadOfInsertingATab) {
    field.editor()->setFocus();
    // The focus follows the order in which the widgets joined the window: field, editor, line
    // edit.
    QTest::keyClick(field.editor(), Qt::Key_Tab);
    EXPECT_TRUE(editor.editor()->hasFocus());
    QTest::keyClick(editor.editor(), Qt::Key_Tab);
    EXPECT_TRUE(next.hasFocus());
    // Shift with Tab arrives as a key of its own, Backtab, and the modifier is passed along as a
    // keyboard would send it.
    QTest::keyClick(&next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(editor.editor()->hasFocus());
    EXPECT_FALSE(editor.text().contains(u'\t'));

    // With the setting off, the same key is left to the editor and ends up as a character in the
    // text.
    editor.editor()->setFocusesNextKeyViewByTabKey(false);
    QTest::keyClick(editor.editor(), Qt::Key_Tab);
    EXPECT_EQ(editor.text(), QStringLiteral("\t"));
}

TEST_F(TextViewTest, ReturnGoesToTheCallbackFirst) {
    bool handled = true;
    // The callback reads the variable by reference, so changing it below changes the answer
    // without setting a new callback.
    editor.editor()->setOnInsertNewline([&] { return handled; });
    editor.editor()->setFocus();
    QTest::keyClick(editor.editor(), Qt::Key_Return);
    // An answer of true uses the key up: no line break reaches the text. After the change to
    // false, the same key inserts one.
    EXPECT_EQ(editor.text(), QString());
    handled = false;
    QTest::keyClick(editor.editor(), Qt::Key_Return);
    EXPECT_EQ(editor.text(), QStringLiteral("\n"));
}

TEST_F(TextViewTest, AnOutsideTextIsShownWithoutEchoAndAnEqualOneKeepsCaretAndUndo) {
    QSignalSpy edits(&editor, &ResizingTextView::textEdited);
    editor.setText(QStringLiteral("hello world"));
    EXPECT_EQ(editor.text(), QStringLiteral("hello world"));
    // Only the user's edits are signalled. If a text set from outside were signalled as well, a
    // page that stores every edit and shows what is stored would answer itself.
    EXPECT_TRUE(edits.isEmpty());

    editor.editor()->setFocus();
    QTest::keyClick(editor.editor(), Qt::Key_End);
    QTest::keyClicks(editor.editor(), QStringLiteral("!"));
    // One typed character is one edit, which also shows that the signal does work and was not
    // silent above for another reason.
    ASSERT_EQ(edits.size(), 1);
    QTextCursor cursor = editor.editor()->textCursor();
    // Position 5 lies behind "hello", neither at the start nor at the end, so a caret that was
    // reset would be noticed wherever it landed.
    cursor.setPosition(5);
    editor.editor()->setTextCursor(cursor);
    // This is what the editor already holds after the typing. Setting an equal text must leave the
    // document untouched, because replacing the content puts the caret at the start and clears the
    // undo history.
    editor.setText(QStringLiteral("hello world!"));
    EXPECT_EQ(editor.editor()->textCursor().position(), 5);
    EXPECT_TRUE(editor.editor()->document()->isUndoAvailable());
}

TEST_F(TextViewTest, TheHeightFollowsTheTextUpToTheLineLimitAndNotThePlaceholder) {
    const int lineHeight = QFontMetrics(editor.editor()->font()).lineSpacing();
    // One line and the spare row of pixels the editor needs below its last line.
    const int oneLine = lineHeight + 1;
    const int empty = editor.sizeHint().height();
    // The height is one line, the padding and the ring's margin above and below, and once the
    // space at the bottom that only a box with new lines has.
    EXPECT_EQ(empty, oneLine + 2 * ResizingTextView::verticalPadding +
                         ResizingTextView::bottomSpaceForNewLines + 2 * ResizingTextView::ringMargin);
    EXPECT_EQ(field.sizeHint().height(),
              oneLine + 2 * ResizingTextView::verticalPadding + 2 * ResizingTextView::ringMargin)
        << "no room for new lines where there are none";

    editor.setText(QStringLiteral("one\ntwo\nthree"));
    QApplication::processEvents();
    // Three lines instead of one add exactly two line heights. The spare row of pixels, the
    // padding and the bottom space are counted once, however long the text is.
    EXPECT_EQ(editor.sizeHint().height(), empty + 2 * lineHeight);
    // Three hundred letters need far more than one line at this width, yet the limit of one line
    // holds the height where it was.
    field.setText(QString(300, u'x'));
    QApplication::processEvents();
    EXPECT_EQ(field.sizeHint().height(),
              oneLine + 2 * ResizingTextView::verticalPadding + 2 * ResizingTextView::ringMargin);

    // The placeholder is much too long for one line. Equal hints show that it affects neither the
    // height nor the width.
    ResizingTextView placeholder({.placeholder = QString(200, u'p'), .lineLimit = 1});
    ResizingTextView plain({.lineLimit = 1});
    EXPECT_EQ(placeholder.sizeHint(), plain.sizeHint());
}

TEST(TextView, EveryLineShowsWithTheCaretAtTheEnd) {
    struct Case {
        const char* what;
        ResizingTextViewOptions options;
        QString text;
    };
    // This is longer than one line at the window's 260 pixels, so it wraps without containing a
    // line break.
    const QString wrapping =
        QStringLiteral("so the thing is we need the quarterly numbers by friday otherwise "
                       "the board meeting moves again");
    const Case cases[] = {
        {"one line", {}, QStringLiteral("semicolon")},
        {"three lines", {}, QStringLiteral("one\ntwo\nthree")},
        {"a wrapping line", {}, wrapping},
        {"a wrapping line without new lines", {.canHaveNewLineCharacters = false}, wrapping},
        {"read-only", {.isEditable = false}, wrapping},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setFixedWidth(260);
        auto* column = new QVBoxLayout(&window);
        auto* field = new ResizingTextView(c.options);
        column->addWidget(field);
        field->setText(c.text);
        window.show();
        // The width decides where the text wraps, the wrapping decides the height, and a new
        // height asks for another layout. One round of events may therefore not be enough to reach
        // the final size.
        for (int pass = 0; pass < 3; ++pass) {
            QApplication::processEvents();
        }
        // The editor scrolls to keep its caret visible. Moving it to the end makes a box that is
        // too low scroll, which the checks below would notice.
        field->editor()->moveCursor(QTextCursor::End);
        QApplication::processEvents();
        // A maximum of zero means that there is nothing to scroll to, so the whole text fits into
        // the box.
        EXPECT_EQ(field->editor()->verticalScrollBar()->maximum(), 0) << c.what << ": a line does not fit";
        EXPECT_EQ(field->editor()->verticalScrollBar()->value(), 0) << c.what << ": the first line is hidden";
    }
}

// As in a prompt example: the box inside a card of a fixed width, its text typed or shown.
struct WrappingCase {
    const char* what;
    QString text;
    // True sends the text key by key, so the box has to grow while it is being written in; false
    // sets it in one go.
    bool typed;
};

// Holds one box in a window 300 pixels wide, so that longer texts must wrap and the box can only
// gain room by growing downwards.
class TextViewInACard : public testing::TestWithParam<WrappingCase> {
protected:
    void SetUp() override {
        window.setFixedWidth(300);
        auto* column = new QVBoxLayout(&window);
        field =
            new ResizingTextView({.placeholder = QStringLiteral("An example of your dictated voice input")});
        column->addWidget(field);
        // The stretch takes the spare height. Without it the box would fill the window, and a
        // height that is too small would go unnoticed.
        column->addStretch(1);
        window.show();
        settle();
    }
    // Lets the wrapping, the new height and the layout that follows from it come to rest before
    // anything is measured.
    static void settle() {
        for (int pass = 0; pass < 3; ++pass) {
            QApplication::processEvents();
        }
    }
    QWidget window;
    ResizingTextView* field = nullptr;
};

TEST_P(TextViewInACard, EveryLineOfAWrappingTextStaysInView) {
    const WrappingCase& c = GetParam();
    if (c.typed) {
        field->editor()->setFocus();
        for (const QChar character : c.text) {
            if (character == u'\n') {
                // A line break has to arrive as the Return key, the way a person types it, to pass
                // through the editor's key handling.
                QTest::keyClick(field->editor(), Qt::Key_Return);
            } else {
                QTest::keyClicks(field->editor(), QString(character));
            }
            // The box must grow at the very character that starts a new line. Checking after each
            // one catches a first line that scrolls away only for a moment and would be back in
            // view at the end.
            settle();
            ASSERT_EQ(field->editor()->verticalScrollBar()->value(), 0)
                << "the first line scrolled away after " << field->text().size() << " characters";
        }
    } else {
        field->setText(c.text);
        settle();
    }
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(field->editor()->verticalScrollBar()->maximum(), 0) << "a line does not fit";
    EXPECT_EQ(field->editor()->verticalScrollBar()->value(), 0) << "the first line is hidden";
}

// The last argument turns each case's name into a part of the test's name. GoogleTest accepts only
// letters, digits and underscores there, and no name twice, so new cases need names without
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextViewInACard,
    testing::Values(
        WrappingCase{"Typed",
                     QStringLiteral("so the thing is we need the quarterly numbers by friday otherwise the "
                                    "board meeting moves again"),
                     true},
        WrappingCase{
            "ShownWithAWrappingLastParagraph",
            QStringLiteral("Hi team,\n\nThe release moves to next week: the installer still fails on "
                           "older laptops, and the fix needs another day of testing."),
            false},
        WrappingCase{
            "ShownWithManyWrappingParagraphs",
            QStringLiteral("We need the quarterly numbers by Friday; otherwise the board meeting moves "
                           "again.\n\nCould you also ask about parking? The garage closes at six and "
                           "half of the visitors come by car.\n\nThanks"),
            false}),
    [](const testing::TestParamInfo<WrappingCase>& param) { return std::string(param.param.what); });

// Some of these widths put a line within a few pixels of the edge, which the layout counts as width
// to scroll to.
TEST(TextView, AWrappingTextNeverScrollsSideways) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* box = new ResizingTextView({.isScrollable = true});
    column->addWidget(box);
    // Twelve repetitions give many wrapped lines, whose ends lie at different distances from the
    // edge at each width.
    box->setText(QStringLiteral("The quarterly report goes to Julia by Friday, with the figures for every office "
                                "and a short note on each. ")
                     .repeated(12));
    window.show();
    // Steps of two pixels from 260 to 420 try 81 widths, because whether a line ends close to the
    // edge depends on the exact width.
    for (int width = 260; width <= 420; width += 2) {
        window.setFixedWidth(width);
        QApplication::processEvents();
        ASSERT_EQ(box->editor()->horizontalScrollBar()->maximum(), 0) << "at " << width << " px";
    }
}

TEST(TextView, AClickAnywhereInTheBoxPutsTheCaretInTheText) {
    QWidget window;
    window.setFixedWidth(300);
    auto* column = new QVBoxLayout(&window);
    auto* box = new ResizingTextView({});
    column->addWidget(box);
    box->setText(QStringLiteral("first line"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    // The click below is 6 pixels above the box's lower edge. More than 10 pixels of room under
    // the editor make sure that it hits the box itself and not the editor.
    ASSERT_GT(box->height(), box->editor()->geometry().bottom() + 10) << "room below the text";
    // Below the text, in the box's own bottom space, and in its left padding.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() - 6));
    EXPECT_TRUE(box->editor()->hasFocus());
    // The text has one line of ten characters, so the caret belongs at position 10.
    EXPECT_EQ(box->editor()->textCursor().position(), box->text().size()) << "the end of the line above";
    // The focus is taken away so that the second click has to bring it back by itself.
    box->editor()->clearFocus();
    // Three pixels from the left edge is still padding, and the height is that of the text line,
    // so the nearest place in the text is position 0.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->editor()->geometry().center().y()));
    EXPECT_TRUE(box->editor()->hasFocus());
    EXPECT_EQ(box->editor()->textCursor().position(), 0) << "the start of the line beside it";
}

TEST_F(TextViewTest, TheFocusRingFadesInAndGoesAtOnce) {
    field.editor()->setFocus();
    EXPECT_TRUE(field.isFocused());
    // The state changes at once, but the ring needs time to appear. The exact comparison also
    // requires the fade to end at full opacity and not just short of it.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return field.focusRingOpacity() == 1.0; }, 2s));
    next.setFocus();
    EXPECT_FALSE(field.isFocused());
    // This is checked without waiting: on leaving, the opacity must drop straight to zero with no
    // fade.
    EXPECT_EQ(field.focusRingOpacity(), 0.0);

    ResizingTextView readOnly({.isEditable = false});
    readOnly.editor()->setFocus();
    EXPECT_FALSE(readOnly.isFocused()) << "plain text has no ring";
}

TEST(TextView, TheWheelOverAFieldThatDoesNotScrollIsLeftToThePage) {
    struct Case {
        bool scrollable;
        bool takesTheWheel;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        ResizingTextView field({.isScrollable = c.scrollable});
        // Fifty lines are far more than 100 pixels can show, so both boxes hold text beyond their
        // edge and only the option decides who gets the wheel.
        field.setText(QStringLiteral("line\n").repeated(50));
        field.setFixedSize(200, 100);
        field.show();
        QApplication::processEvents();
        QWidget* viewport = field.editor()->viewport();
        // An angle of -120 is one notch of a common mouse wheel, turned down.
        QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        // An event the field leaves is handed on to the surrounding view by the application.
        EXPECT_EQ(wheel.isAccepted(), c.takesTheWheel) << "scrollable " << c.scrollable;
    }
}

} // namespace
