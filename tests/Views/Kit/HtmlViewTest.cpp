// The text view's height report: after every new body and every change of width it reports the
// height of its document laid out at the viewport's width, and it shows the end of the text.

#include "Views/Kit/HtmlView.h"

#include "Views/Recording/MarkdownConverter.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

// The height of a copy of the view's document laid out anew at the viewport's width.
int freshHeight(const HtmlView& view) {
    // Laying out a clone leaves the view's own document untouched, so the measurement cannot
    // correct a stale layout in the view. The clone has no parent and is freed here.
    const std::unique_ptr<QTextDocument> copy(view.document()->clone());
    copy->setTextWidth(view.viewport()->width());
    // Rounds up so that a fractional last line still fits: 120.2 becomes 121.
    return static_cast<int>(std::ceil(copy->size().height()));
}

QString longMarkdown() {
    QString text;
    for (int index = 1; index <= 12; ++index) {
        text +=
            QStringLiteral("## Part %1\n\nA sentence long enough to wrap once the view gets narrow, "
                           "and then some more words.\n\n| Task | Owner |\n|---|---|\n| Notes | Marco |\n\n")
                .arg(index);
    }
    return text;
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores. The widths must not be empty, as the first one sizes the view before the body is
// set.
struct WidthCase {
    const char* name;
    QString markdown;
    std::vector<int> widths;
};

class HtmlViewHeight : public ::testing::TestWithParam<WidthCase> {};

TEST_P(HtmlViewHeight, IsTheDocumentsHeightAtTheViewportWidth) {
    HtmlView view(DesktopActions{{}, [](const QUrl&) {}});
    view.resize(GetParam().widths.front(), 200);
    view.show();
    // Attached after the first resize and show, so the reports it holds come from setBody and the
    // later resizes.
    QSignalSpy reported(&view, &HtmlView::documentHeightChanged);
    view.setBody(MarkdownConverter::convert(GetParam().markdown, true));
    for (const int width : GetParam().widths) {
        // On the first turn the view already has this width, so the report checked is the one from
        // setBody. Later turns check the one from the resize. No events are processed in between,
        // so the report has to arrive during the call itself.
        view.resize(width, 200);
        ASSERT_FALSE(reported.isEmpty());
        // One change may report more than once while the layout settles; the last report is the
        // one that has to be right.
        const int height = reported.takeLast().at(0).toInt();
        EXPECT_EQ(height, freshHeight(view)) << "at " << width << " pixels";
        EXPECT_EQ(view.documentHeight(), height) << "at " << width << " pixels";
        // At the maximum, the end of the text is in view. A text shorter than the view has a
        // maximum of 0, so this holds there too.
        EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    }
}

// Going from 598 to 250 wraps the sentences and makes the document taller; going back to 598
// checks that the height also shrinks again.
INSTANTIATE_TEST_SUITE_P(
    HtmlView, HtmlViewHeight,
    ::testing::Values(WidthCase{"an_empty_body", QString(), {598}},
                      WidthCase{"a_short_text", QStringLiteral("Hello **world**"), {598, 200}},
                      WidthCase{"a_long_text_narrower_then_wider", longMarkdown(), {598, 250, 598}},
                      WidthCase{"a_long_text_wider", longMarkdown(), {250, 598}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(HtmlView, ANewBodyReportsItsOwnHeight) {
    HtmlView view(DesktopActions{{}, [](const QUrl&) {}});
    view.resize(598, 200);
    view.show();
    QSignalSpy reported(&view, &HtmlView::documentHeightChanged);
    // The width stays the same, so only the new body can cause a report. The height has to fall
    // for the short text and rise again after it.
    for (const QString& markdown : {longMarkdown(), QStringLiteral("short"), longMarkdown() + u'!'}) {
        view.setBody(MarkdownConverter::convert(markdown, true));
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.takeLast().at(0).toInt(), freshHeight(view)) << markdown.size() << " characters";
    }
}

} // namespace

TEST(HtmlView, EachLevelOfANestedListIsIndentedFurther) {
    HtmlView view(DesktopActions{{}, [](const QUrl&) {}});
    view.resize(598, 300);
    view.show();
    view.setBody(MarkdownConverter::convert(
        QStringLiteral("- one\n  - two\n    1. three\n- four\n\n1. five\n   - six"), true));
    // Levels count from 1 and restart with each outer list, whether it is bulleted or numbered:
    // "five" is back at 1 and "six" below it is at 2.
    const std::vector<std::pair<QString, int>> expected{
        {QStringLiteral("one"), 1},  {QStringLiteral("two"), 2},  {QStringLiteral("three"), 3},
        {QStringLiteral("four"), 1}, {QStringLiteral("five"), 1}, {QStringLiteral("six"), 2}};
    std::vector<std::pair<QString, int>> levels;
    std::map<int, qreal> textLeftByLevel;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        // Blocks outside a list have no text list and are skipped.
        if (const QTextList* list = block.textList()) {
            const int level = list->format().indent();
            levels.emplace_back(block.text(), level);
            // Without a laid-out line, lineAt(0) below would have nothing to return.
            ASSERT_GT(block.layout()->lineCount(), 0);
            // Adds the first line's offset within its block to the block's own position. Later
            // items overwrite earlier ones of the same level, so the values compared come from
            // "five", "six" and "three".
            textLeftByLevel[level] = block.layout()->position().x() + block.layout()->lineAt(0).x();
        }
    }
    EXPECT_EQ(levels, expected);
    // Stops the test here if a level is missing, as at() would throw below.
    ASSERT_EQ(textLeftByLevel.size(), 3U);
    EXPECT_GT(textLeftByLevel.at(2), textLeftByLevel.at(1)) << "the text moves right with the level";
    EXPECT_GT(textLeftByLevel.at(3), textLeftByLevel.at(2));
}
