// The settings kit as the pages use it: the centred column, group titles, the card's border
// inside its bounds, the help popover, the saved badge and the symbols every tab names.

#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/SavedIndicator.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SettingsViewTab.h"
#include "Views/Kit/Symbols.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(SettingsKit, ThePageIsACentredColumnOfAtMost550Pixels) {
    struct Case {
        int windowWidth;
        int columnWidth;
    };
    // The widths lie on both sides of the limit. At 551 the column stays at 550 and one pixel is
    // left over, while at 450 there is no room for margins and the column takes the whole window.
    const Case cases[] = {{1000, 550}, {800, 550}, {551, 550}, {450, 450}};
    for (const Case& c : cases) {
        auto* content = new QLabel(QStringLiteral("content"));
        SettingsScrollView page(content);
        page.resize(c.windowWidth, 400);
        page.show();
        QApplication::processEvents();
        // The page puts the content inside a column widget, so the column is reached through the
        // content's parent. Both belong to the page and go with it.
        const QWidget* column = content->parentWidget();
        EXPECT_EQ(column->width(), c.columnWidth) << c.windowWidth;
        const int left = column->mapTo(&page, QPoint(0, 0)).x();
        const int right = page.viewport()->width() - left - column->width();
        // One pixel of difference is allowed because an odd remainder cannot be halved: at 551 the
        // single spare pixel falls on one side.
        EXPECT_LE(std::abs(left - right), 1) << "centred at " << c.windowWidth;
        EXPECT_EQ(content->width(), c.columnWidth - 2 * SettingsScrollView::padding) << "padding included";
    }
}

// Content that cannot be narrower than the window is never squeezed or cut: it scrolls sideways.
TEST(SettingsKit, ContentWiderThanTheWindowScrollsSideways) {
    auto* content = new QWidget;
    content->setMinimumWidth(480);
    SettingsScrollView page(content);
    page.resize(300, 400);
    page.show();
    QApplication::processEvents();
    EXPECT_GE(content->width(), 480) << "not squeezed below its minimum";
    ASSERT_TRUE(page.horizontalScrollBar()->isVisible());
    // With the bar at its end, the content's right edge is measured in the viewport's coordinates.
    // A value beyond the viewport's width would mean that the last part can never be reached.
    page.horizontalScrollBar()->setValue(page.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const int right = content->mapTo(page.viewport(), QPoint(content->width(), 0)).x();
    EXPECT_LE(right, page.viewport()->width()) << "its right end can be scrolled to";

    // The same page is made wide enough for the 480 pixels and its padding, so the bar has to go
    // away again and not only be absent from the start.
    page.resize(900, 400);
    QApplication::processEvents();
    EXPECT_FALSE(page.horizontalScrollBar()->isVisible()) << "no sideways scroll bar when it fits";
}

TEST(SettingsKit, AGroupTitleStartsAtTheLeadingEdgeAndTheCardIsAsLargeAsItsContent) {
    SettingsGroup group(QStringLiteral("Keyboard"));
    auto* row = new QLabel(QStringLiteral("a row"));
    row->setFixedSize(200, 30);
    group.addRow(row);
    group.resize(500, group.sizeHint().height());
    group.show();
    QApplication::processEvents();
    // The title and the row are both labels, so the text check below also makes sure that the
    // title was the one found.
    auto* title = group.findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Keyboard"));
    EXPECT_EQ(title->geometry().left(), group.card()->geometry().left());
    // The row is 30 high and the card adds its padding above and below, nothing more. A border
    // that took up layout space would make the hint larger.
    EXPECT_EQ(group.card()->sizeHint().height(), 30 + 2 * SettingsCard::padding)
        << "the border adds nothing to the card's size";
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
}

TEST(SettingsKit, TheHelpOpensOnAClickAndClosesOnTheNextWithItsTextAsGiven) {
    QWidget window;
    // The tags and the blank line are there on purpose: read as rich text, the tags would vanish
    // and the line breaks would collapse.
    auto* info = new InfoButtonView(QStringLiteral("First line.\n\n<b>not bold</b>"), &window);
    window.resize(400, 100);
    info->move(350, 40);
    window.show();
    QTest::mouseClick(info, Qt::LeftButton);
    // This has to stop the test on failure, because the popover is dereferenced in the next lines.
    ASSERT_TRUE(info->isShowingInfo());
    EXPECT_EQ(info->popover()->text(), QStringLiteral("First line.\n\n<b>not bold</b>"));
    EXPECT_EQ(info->popover()->width(), 300);
    EXPECT_EQ(info->popover()->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    info->click();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !info->isShowingInfo(); }));

    // A help button without text still opens, at the full 300 pixels. It lives on the stack and is
    // declared after the window, so it is destroyed first and the window does not delete it a
    // second time.
    InfoButtonView empty(QString(), &window);
    empty.click();
    ASSERT_TRUE(empty.isShowingInfo());
    EXPECT_EQ(empty.popover()->width(), 300);
}

TEST(SettingsKit, TheSavedBadgeHidesItselfAndAShowingRestartsTheWait) {
    QWidget window;
    auto* badge = new SavedIndicator(&window, 300ms);
    window.show();
    // The hint is taken while the badge is hidden, so that an equal hint after the showing proves
    // that its neighbours do not move.
    const QSize hiddenSize = badge->sizeHint();
    QSignalSpy changes(badge, &SavedIndicator::shownChanged);
    badge->showSaved();
    EXPECT_TRUE(badge->isShown());
    EXPECT_EQ(badge->sizeHint(), hiddenSize) << "it keeps its place";
    // The condition never holds, so this simply lets 200 ms pass. With the second wait, 400 ms
    // have gone by since the first showing but only 200 since the second, so a 300 ms wait that
    // had not been restarted would have hidden the badge.
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    badge->showSaved();
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    EXPECT_TRUE(badge->isShown()) << "the second showing waits its own time";
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !badge->isShown(); }, 2s));
    // The second showing came while the badge was still visible and must not signal a change.
    EXPECT_EQ(changes.count(), 2) << "shown once, hidden once";

    badge->showSaved();
    badge->hideSaved();
    EXPECT_FALSE(badge->isShown());
    delete badge; // its timer goes with it
    // Waiting longer than the badge's 300 ms gives a timer that outlived it the chance to fire
    // here.
    TestEnvironment::waitUntil([] { return false; }, 400ms);
}

TEST(SettingsKit, EveryTabHasItsSymbol) {
    std::vector<SettingsViewTab> tabs = SettingsViewTab::pageTabs();
    tabs.push_back(SettingsViewTab::history());
    for (const SettingsViewTab& tab : tabs) {
        EXPECT_TRUE(Symbols::exists(tab.icon)) << tab.icon.toStdString();
        const QImage drawn = Symbols::pixmap(tab.icon, Qt::red, 24).toImage();
        bool painted = false;
        for (int y = 0; y < drawn.height() && !painted; ++y) {
            for (int x = 0; x < drawn.width() && !painted; ++x) {
                // A single pixel that is not transparent and has a strong red part is enough, and
                // it ends both loops. Requiring only more than 200 of 255 leaves room for softened
                // edges.
                painted = qAlpha(drawn.pixel(x, y)) > 0 && qRed(drawn.pixel(x, y)) > 200;
            }
        }
        EXPECT_TRUE(painted) << tab.icon.toStdString() << " is drawn in the colour asked for";
    }
    EXPECT_FALSE(Symbols::exists(QStringLiteral("no.such.symbol")));
}

} // namespace
