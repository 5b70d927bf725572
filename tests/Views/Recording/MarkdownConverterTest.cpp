/*
 * Pins the exact HTML the converter returns for small pieces of Markdown. A table of input and
 * output pairs feeds one parameterised test, which runs every pair with line breaks switched on
 * and gives each its own test name. Two separate tests cover the switch turned off and text
 * outside ASCII. Output is compared character by character, so any change in tags, spacing or
 * escaping fails a test.
 */
#include "Views/Recording/MarkdownConverter.h"

#include <gtest/gtest.h>

namespace {

struct Golden {
    const char* name;
    const char* markdown;
    const char* html;
};

// With line breaks on, a heading gets a br before it unless it opens the text, and an outermost
// list gets one after it, even at the end. A nested list adds none: "a" holding "b" ends with a
// single br after the outer list. Double quotes are escaped inside a link's attribute but left
// alone in running text.
const Golden goldens[] = {
    {"empty text", "", ""},
    {"emphasis and strong", "Hello *big* **world**", "<p>Hello <i>big</i> <b>world</b></p>"},
    {"two paragraphs", "a\n\nb", "<p>a</p><p>b</p>"},
    {"a soft break", "a\nb", "<p>a<br>b</p>"},
    {"a hard break", "a  \nb", "<p>a<br>b</p>"},
    {"a heading after content", "Intro\n\n# Title", "<p>Intro</p><br><h1>Title</h1>"},
    {"a heading first", "# Title\n\n## Sub", "<h1>Title</h1><br><h2>Sub</h2>"},
    {"a list then a paragraph", "- one\n- two\n\nend", "<ul><li>one</li><li>two</li></ul><br><p>end</p>"},
    {"an ordered list ignores its start", "3. x\n4. y", "<ol><li>x</li><li>y</li></ol><br>"},
    {"a nested list has no break", "- a\n  - b", "<ul><li>a<ul><li>b</li></ul></li></ul><br>"},
    {"a loose list has no paragraphs", "- a\n\n- b", "<ul><li>a</li><li>b</li></ul><br>"},
    {"a quote is its content", "> quoted *text*", "<p>quoted <i>text</i></p>"},
    {"a list in a quote is followed by a break", "> - a\n> - b", "<ul><li>a</li><li>b</li></ul><br>"},
    {"a quote in a list item has no paragraphs", "- > inner", "<ul><li>inner</li></ul><br>"},
    {"a table's header is bold cells", "| A | B |\n|---|:-:|\n| 1 | 2 |",
     "<table><tbody><tr><td><b>A</b></td><td><b>B</b></td></tr><tr><td>1</td><td>2</td></tr></tbody></"
     "table>"},
    {"strikethrough", "~~gone~~ kept", "<p><strike>gone</strike> kept</p>"},
    {"a task item shows its text", "- [ ] task\n- [x] done", "<ul><li>task</li><li>done</li></ul><br>"},
    {"a code block keeps its lines and escapes", "```swift\ncode  <b>\n  x & y\n```",
     "<pre>code  &lt;b&gt;\n  x &amp; y\n</pre>"},
    {"inline code is shown escaped", "Use `a<b` here", "<p>Use <code>a&lt;b</code> here</p>"},
    {"a rule is shown", "a\n\n---\n\nb", "<p>a</p><hr><p>b</p>"},
    {"a link", "[site](https://example.com/a)", "<p><a href=\"https://example.com/a\">site</a></p>"},
    {"a link destination stays inside its attribute", "[x](<https://e.com/?a=1&b=\"2\">)",
     "<p><a href=\"https://e.com/?a=1&amp;b=&quot;2&quot;\">x</a></p>"},
    {"a link without destination", "[none]()", "<p><a href=\"#\">none</a></p>"},
    {"an image is its description", "![a cat](cat.png)", "<p>a cat</p>"},
    {"special characters are literal", "1 < 2 & 3 > 2", "<p>1 &lt; 2 &amp; 3 &gt; 2</p>"},
    {"inline HTML is escaped text", "a <b onclick=\"x\">b</b>",
     "<p>a &lt;b onclick=\"x\"&gt;b&lt;/b&gt;</p>"},
    {"an HTML block is escaped text", "<script>alert(1)</script>",
     "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"},
    {"quotes, dashes and dots stay as typed", "\"a\" -- b...", "<p>\"a\" -- b...</p>"},
};

// Adds nothing of its own; it gives the parameterised test its name and its parameter type.
class MarkdownGolden : public ::testing::TestWithParam<Golden> {};

// Both sides are compared as UTF-8 bytes, which also keeps failure messages readable.
TEST_P(MarkdownGolden, ConvertsToTheFixedTags) {
    EXPECT_EQ(MarkdownConverter::convert(QString::fromUtf8(GetParam().markdown), true).toStdString(),
              GetParam().html);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// "a table's header" becomes "a_table_s_header". Two names that differ only in punctuation would
// collide.
INSTANTIATE_TEST_SUITE_P(Markdown, MarkdownGolden, ::testing::ValuesIn(goldens), [](const auto& param) {
    std::string name;
    for (const char* c = param.param.name; *c; ++c) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
});

// The flag governs only the break before a heading: "Intro" is followed directly by the title, yet
// the list still ends with its br.
TEST(Markdown, WithoutLineBreaksNoBreakGoesBeforeHeadingsButListsKeepTheirs) {
    EXPECT_EQ(MarkdownConverter::convert(QStringLiteral("Intro\n\n# Title\n\n- a"), false),
              QStringLiteral("<p>Intro</p><h1>Title</h1><ul><li>a</li></ul><br>"));
}

// The microphone takes two UTF-16 units in a QString, so this also shows that such pairs are not
// split or turned into entities.
TEST(Markdown, TextInOtherScriptsPassesThrough) {
    EXPECT_EQ(MarkdownConverter::convert(QStringLiteral("Grüße — 你好 🎤"), true),
              QStringLiteral("<p>Grüße — 你好 🎤</p>"));
}

} // namespace
