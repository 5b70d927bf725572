// The growing text field: the size it reports for each combination of the owner's switches, and
// a layout that grows it line by line while the user types, up to its cap.

#include "Views/Recording/AutoGrowingTextField.h"

#include "support/TestEnvironment.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

QString lines(int count) {
    QStringList text;
    for (int line = 1; line <= count; ++line) {
        text << QStringLiteral("line %1").arg(line);
    }
    return text.join(u'\n');
}

// Each case sets up a fresh field and compares its size hint with one of four outcomes. The
// owner's size counts only while editing is off; with editing on, the hint follows the text once
// the field is shown, and falls back to the base class's size when it is hidden or empty.
TEST(AutoGrowingTextField, ReportsTheOwnersSizeOrTheTextsHeight) {
    enum class Reports { ownerSize, baseSize, textHeight, cap };
    struct Case {
        const char* name;
        bool editing;
        bool shown;
        int lineCount;
        std::optional<QSize> ownerSize; // none: never set
        int maximumTextHeight;
        Reports reports;
    };
    const Case cases[] = {
        {"new field", false, true, 0, std::nullopt, 100, Reports::ownerSize},
        {"not editing, owner's size whatever the text", false, true, 30, QSize(240, 30), 100,
         Reports::ownerSize},
        {"editing, not shown", true, false, 3, QSize(240, 30), 100, Reports::baseSize},
        {"editing, empty text", true, true, 0, QSize(240, 30), 100, Reports::baseSize},
        {"editing, a few lines", true, true, 3, QSize(240, 30), 100, Reports::textHeight},
        {"editing, more lines than fit under the cap", true, true, 30, std::nullopt, 100, Reports::cap},
        {"a lower maximum does not limit the height", true, true, 3, std::nullopt, 20, Reports::textHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window owns the field as its child, so both go at the end of each pass and no state
        // leaks into the next case.
        QWidget window;
        auto* field = new AutoGrowingTextField(&window);
        // No layout manages the field here, so its size stays as set by hand until the resize
        // further down.
        field->setGeometry(0, 0, 300, 60);
        window.resize(320, 400);
        if (c.shown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        field->setPlainText(lines(c.lineCount));
        // Skipped for cases without a size, which leaves the field's initial value in place; the
        // first case expects that to be 0 by 0.
        if (c.ownerSize) {
            field->setLastIntrinsicSize(*c.ownerSize);
        }
        field->setMaximumTextHeight(c.maximumTextHeight);
        field->setEditing(c.editing);
        TestEnvironment::processEvents();

        const QSize reported = field->sizeHint();
        switch (c.reports) {
        case Reports::ownerSize:
            EXPECT_EQ(reported, c.ownerSize.value_or(QSize(0, 0)));
            break;
        case Reports::baseSize: {
            // Shown, the base height is held to the cap too.
            const QSize base = field->QTextEdit::sizeHint();
            // The qualified call that gives the base skips the field's own override.
            EXPECT_EQ(reported,
                      c.shown ? QSize(base.width(), std::min(base.height(), AutoGrowingTextField::heightCap))
                              : base);
            break;
        }
        case Reports::textHeight:
        case Reports::cap: {
            EXPECT_EQ(reported.width(), field->QTextEdit::sizeHint().width());
            // Giving the field exactly the height it asked for makes the scroll bar a test of fit:
            // its maximum is 0 when all the text is in view and positive when some is left over.
            field->resize(field->width(), reported.height());
            TestEnvironment::processEvents();
            if (c.reports == Reports::cap) {
                EXPECT_EQ(reported.height(), AutoGrowingTextField::heightCap);
                EXPECT_GT(field->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
            } else {
                EXPECT_LT(reported.height(), AutoGrowingTextField::heightCap);
                // Only the case with a maximum of 20 gets here: its three lines must report more
                // than 20.
                if (c.maximumTextHeight < 100) {
                    EXPECT_GT(reported.height(), c.maximumTextHeight);
                }
                EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "every line is in view";
            }
            break;
        }
        }
    }
}

TEST(AutoGrowingTextField, ALayoutGrowsItWhileTheUserTypes) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new AutoGrowingTextField(&window);
    layout->addWidget(field);
    // The stretch takes the spare height, so the field's height follows its hint instead of
    // filling the window.
    layout->addStretch();
    window.resize(320, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setEditing(true);
    field->setFocus();

    QTest::keyClicks(field, QStringLiteral("first"));
    TestEnvironment::processEvents();
    // Read after the events have run, because a layout applies a changed hint only when its posted
    // request is handled.
    const int oneLine = field->height();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("second"));
    TestEnvironment::processEvents();
    EXPECT_GT(field->height(), oneLine);
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);

    for (int line = 0; line < 20; ++line) {
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("more"));
    }
    TestEnvironment::processEvents();
    EXPECT_EQ(field->height(), AutoGrowingTextField::heightCap);

    // Set while editing is still on; the size takes effect when editing ends. Only the height is
    // compared afterwards, since the layout decides the width.
    field->setLastIntrinsicSize({300, 40});
    field->setEditing(false);
    TestEnvironment::processEvents();
    EXPECT_EQ(field->height(), 40) << "the owner's size once editing ends";
    // One Return before the loop and 20 inside it make 21 newlines.
    EXPECT_EQ(field->toPlainText().count(u'\n'), 21) << "the text stays";
}

} // namespace
