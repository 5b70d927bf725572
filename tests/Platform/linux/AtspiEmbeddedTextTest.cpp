/*
 * Checks how the text of an element and of its embedded children is put together into one plain
 * text. Each case is a list of pieces that joined() feeds to a Joined in document order, with
 * placementOf turning a child's role and CSS display into the way it is set off from its
 * neighbours. Blocks and table rows are separated by line breaks, cells by tabs, and inline
 * children run on in the surrounding text.
 */
#include "Platform/linux/AtspiEmbeddedText.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

using AtspiEmbeddedText::Joined;
using AtspiEmbeddedText::placementOf;

// The element's own characters (no role) or the text of an embedded child of that role and CSS
// display (empty: the application gives none).
struct Piece {
    // Having no value is what marks the element's own characters; joined() then ignores display.
    std::optional<AtspiRole> role;
    QString text;
    QString display;
};

// Runs the pieces through one Joined, which has to see them in order because a separator depends
// on what stands on both sides of it.
QString joined(const std::vector<Piece>& pieces) {
    Joined result;
    for (const Piece& piece : pieces) {
        if (piece.role) {
            result.addChild(piece.text, placementOf(*piece.role, piece.display));
        } else {
            result.addCharacters(piece.text);
        }
    }
    // Read once after the last piece: a block at the end has nothing after it to be separated
    // from, so no line break trails the text.
    return result.text();
}

TEST(AtspiEmbeddedTextTest, ChildrenJoinTheTextAsTheBrowsersPlainTextHasThem) {
    struct Case {
        const char* label;
        std::vector<Piece> pieces;
        QString expected;
    };
    const auto characters = [](const char* text) { return Piece{std::nullopt, QString::fromUtf8(text), {}}; };
    // With the default empty display the role alone decides the placement, as for an application
    // that reports no CSS.
    const auto child = [](AtspiRole role, const char* text, const char* display = "") {
        return Piece{role, QString::fromUtf8(text), QString::fromLatin1(display)};
    };
    // A display that says how the element is laid out overrules the role: a section shown inline
    // stays in its sentence, and a link shown as a block gets its own line. With "contents" the
    // role decides again. Separators never double: "A", a blank, "B", a line break and "C" give
    // "A\nB\nC", because white space between two paragraphs is absorbed, and "A\n" followed by "B"
    // gives "A\nB". A paragraph also separates itself from inline text after it, as in
    // "Body\nmore", whereas empty children leave no trace, so "x" and "y" join to "xy".
    const std::vector<Case> cases = {
        {"a selection across two paragraphs",
         {child(ATSPI_ROLE_PARAGRAPH, "the analytical engine."),
          child(ATSPI_ROLE_PARAGRAPH, "Ping @ada_l now")},
         "the analytical engine.\nPing @ada_l now"},
        {"a heading, a paragraph and a section",
         {child(ATSPI_ROLE_HEADING, "Notes"), child(ATSPI_ROLE_PARAGRAPH, "First."),
          child(ATSPI_ROLE_SECTION, "Second.")},
         "Notes\nFirst.\nSecond."},
        {"list items", {child(ATSPI_ROLE_LIST_ITEM, "one"), child(ATSPI_ROLE_LIST_ITEM, "two")}, "one\ntwo"},
        {"table rows",
         {child(ATSPI_ROLE_TABLE_ROW, "A\tB"), child(ATSPI_ROLE_TABLE_ROW, "C\tD")},
         "A\tB\nC\tD"},
        {"the cells of a row",
         {child(ATSPI_ROLE_TABLE_COLUMN_HEADER, "Name"), child(ATSPI_ROLE_TABLE_CELL, "Ada"),
          child(ATSPI_ROLE_TABLE_CELL, "1815")},
         "Name\tAda\t1815"},
        {"a link inside a sentence",
         {characters("Ada met the team in "), child(ATSPI_ROLE_LINK, "Paris"), characters(" to talk.")},
         "Ada met the team in Paris to talk."},
        {"emphasis and a link next to each other",
         {characters("a "), child(ATSPI_ROLE_STATIC, "very"), child(ATSPI_ROLE_LINK, " big"),
          characters(" deal")},
         "a very big deal"},
        {"a paragraph as the browsers give it",
         {child(ATSPI_ROLE_PARAGRAPH, "One.", "block"), child(ATSPI_ROLE_PARAGRAPH, "Two.", "block")},
         "One.\nTwo."},
        {"a span that a browser calls a section but shows inline",
         {characters("Call "), child(ATSPI_ROLE_SECTION, "Ada", "inline"), characters(" now.")},
         "Call Ada now."},
        {"a link shown as a block",
         {characters("Read"), child(ATSPI_ROLE_LINK, "more", "block"), characters("later")},
         "Read\nmore\nlater"},
        {"the cells and rows of a table as the browsers give them",
         {child(ATSPI_ROLE_TABLE_ROW, "Name\tYear", "table-row"),
          child(ATSPI_ROLE_TABLE_ROW, "Ada\t1815", "table-row")},
         "Name\tYear\nAda\t1815"},
        {"cells by their display",
         {child(ATSPI_ROLE_COLUMN_HEADER, "Name", "table-cell"),
          child(ATSPI_ROLE_COLUMN_HEADER, "Year", "table-cell")},
         "Name\tYear"},
        {"an element without a box of its own goes by its role",
         {child(ATSPI_ROLE_PARAGRAPH, "A", "contents"), child(ATSPI_ROLE_STATIC, "b", "contents")},
         "A\nb"},
        {"text before and after a paragraph",
         {characters("Intro"), child(ATSPI_ROLE_PARAGRAPH, "Body"), characters("after")},
         "Intro\nBody\nafter"},
        {"a link right after a paragraph starts a new line",
         {child(ATSPI_ROLE_PARAGRAPH, "Body"), child(ATSPI_ROLE_LINK, "more")},
         "Body\nmore"},
        {"the white space between two paragraphs is their line break",
         {child(ATSPI_ROLE_PARAGRAPH, "A"), characters(" "), child(ATSPI_ROLE_PARAGRAPH, "B"),
          characters("\n"), child(ATSPI_ROLE_PARAGRAPH, "C")},
         "A\nB\nC"},
        {"a paragraph that ends in a line break gets no second one",
         {child(ATSPI_ROLE_PARAGRAPH, "A\n"), child(ATSPI_ROLE_PARAGRAPH, "B")},
         "A\nB"},
        {"an empty child adds nothing",
         {characters("x"), child(ATSPI_ROLE_PARAGRAPH, ""), child(ATSPI_ROLE_TABLE_CELL, ""),
          characters("y")},
         "xy"},
        {"no line break at either end", {child(ATSPI_ROLE_PARAGRAPH, "Only")}, "Only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(joined(c.pieces), c.expected);
    }
}

} // namespace
