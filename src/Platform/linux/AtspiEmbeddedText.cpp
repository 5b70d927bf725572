/*
 * Turns a range of an element's text into plain text by walking it character by character and
 * putting the text of the embedded child in place of each object-replacement character.
 * expandedText starts the walk; expand and childText then call each other, one level down for each
 * child, and draw on a single Budget passed by reference. At each level a Joined collects the
 * pieces in order, while placementOf decides from the child's display value or role what separates
 * them: a line break, a tab or nothing.
 */
#include "Platform/linux/AtspiEmbeddedText.h"

#include "Platform/linux/AtspiElement.h"

#include <atspi/atspi.h>

namespace {

// What one expansion may still spend, shared by all branches, so many siblings use it up just as
// deep nesting does. characters can fall below zero, because a text without placeholders is taken
// whole and subtracted afterwards.
struct Budget {
    int objects = AtspiEmbeddedText::maxObjects;
    int characters = AtspiEmbeddedText::maxCharacters;
};

// Declared ahead because childText and expand call each other.
QString expand(AtspiAccessible* accessible, AtspiText* text, int start, int end, bool selectedOnly, int depth,
               Budget& budget);

// The accessible embedded at the character offset; a new reference, or null.
AtspiAccessible* embeddedAt(AtspiHypertext* hypertext, int offset) {
    AtspiError indexError;
    const int index = atspi_hypertext_get_link_index(hypertext, offset, indexError.out());
    if (indexError.failed() || index < 0) {
        return nullptr;
    }
    AtspiError linkError;
    GObjectPtr<AtspiHyperlink> link(atspi_hypertext_get_link(hypertext, index, linkError.out()));
    if (!link) {
        return nullptr;
    }
    AtspiError objectError;
    return atspi_hyperlink_get_object(link.get(), 0, objectError.out());
}

AtspiEmbeddedText::Placement placementOfChild(AtspiAccessible* child) {
    AtspiError roleError;
    const int role = atspi_accessible_get_role(child, roleError.out());
    AtspiError attributesError;
    QString display;
    if (GHashTable* attributes = atspi_accessible_get_attributes(child, attributesError.out())) {
        if (const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, "display"))) {
            display = QString::fromUtf8(value);
        }
        // The looked-up value belongs to the table, so it has to be copied into display before
        // this release.
        g_hash_table_unref(attributes);
    }
    return AtspiEmbeddedText::placementOf(role, display);
}

// A child without a text interface contributes its name instead, which costs nothing from the
// budget.
QString childText(AtspiAccessible* child, bool selectedOnly, int depth, Budget& budget) {
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(child));
    if (!text) {
        AtspiError error;
        return takeText(atspi_accessible_get_name(child, error.out()));
    }
    // Only the child's first selection is used. A child without one falls through to its whole
    // text, but selectedOnly is still passed down, so a selection deeper inside it narrows that
    // descendant.
    if (selectedOnly) {
        AtspiError countError;
        if (atspi_text_get_n_selections(text.get(), countError.out()) > 0) {
            AtspiError rangeError;
            if (AtspiRange* range = atspi_text_get_selection(text.get(), 0, rangeError.out())) {
                const int start = range->start_offset;
                const int end = range->end_offset;
                g_free(range);
                return expand(child, text.get(), start, end, true, depth + 1, budget);
            }
        }
    }
    AtspiError lengthError;
    const int length = atspi_text_get_character_count(text.get(), lengthError.out());
    return lengthError.failed() ? QString()
                                : expand(child, text.get(), 0, length, selectedOnly, depth + 1, budget);
}

QString expand(AtspiAccessible* accessible, AtspiText* text, int start, int end, bool selectedOnly, int depth,
               Budget& budget) {
    AtspiError error;
    const QString raw = takeText(atspi_text_get_text(text, start, end, error.out()));
    // Without placeholders there is nothing to look up, so the text goes back whole even when it
    // is longer than what is left. With 300 characters left and a text of 500, the budget ends at
    // -200 and the caller's loop stops at its next check.
    if (!raw.contains(AtspiEmbeddedText::placeholder)) {
        budget.characters -= int(raw.size());
        return raw;
    }
    GObjectPtr<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(accessible));
    AtspiEmbeddedText::Joined result;
    int offset = start; // in characters, as AT-SPI counts them
    // i counts UTF-16 units and offset counts characters, so they drift apart after a surrogate
    // pair. From start 10, a letter (i 0, offset 10) and a pair (i 1, offset 11) put a following
    // placeholder at i 3 but offset 12, and 12 is what the link lookup needs.
    for (qsizetype i = 0; i < raw.size() && budget.characters > 0; ++offset) {
        const char32_t code = raw.at(i).isHighSurrogate() && i + 1 < raw.size()
                                  ? QChar::surrogateToUcs4(raw.at(i), raw.at(i + 1))
                                  : char32_t(raw.at(i).unicode());
        const qsizetype width = code > 0xFFFF ? 2 : 1;
        if (code != AtspiEmbeddedText::placeholder) {
            result.addCharacters(raw.mid(i, width));
            --budget.characters;
        } else if (hypertext && depth < AtspiEmbeddedText::maxDepth && budget.objects > 0) {
            // Counted before the lookup, so a placeholder whose child cannot be fetched uses up an
            // object too.
            --budget.objects;
            if (GObjectPtr<AtspiAccessible> child{embeddedAt(hypertext.get(), offset)}) {
                result.addChild(childText(child.get(), selectedOnly, depth, budget),
                                placementOfChild(child.get()));
            }
        }
        i += width;
    }
    return result.text();
}

} // namespace

namespace AtspiEmbeddedText {

QString expandedText(AtspiAccessible* accessible, AtspiText* text, int start, int end, bool selectedOnly) {
    Budget budget;
    QString expanded = expand(accessible, text, start, end, selectedOnly, 0, budget);
    // expand never copies a placeholder from an element's text, but a child's name is taken as it
    // is and may contain one.
    expanded.remove(placeholder);
    return expanded;
}

// True for an empty text as well.
bool onlyPlaceholders(const QString& text) {
    for (const QChar character : text) {
        if (character != QChar(placeholder) && !character.isSpace()) {
            return false;
        }
    }
    return true;
}

Placement placementOf(int atspiRole, const QString& display) {
    // Compared by prefix, so "inline-block" and "inline-flex" count as inline too. This and the
    // cell test must come before the general one below, which takes any other named display for a
    // box of its own.
    if (display.startsWith(QLatin1String("inline")) || display.startsWith(QLatin1String("ruby"))) {
        return Placement::inLine;
    }
    if (display == QLatin1String("table-cell")) {
        return Placement::cell;
    }
    // Boxes of their own (block, list-item, table-row, flex, grid, ...); an element without a box
    // of its own ("contents", "none") or without the attribute goes by its role.
    if (!display.isEmpty() && display != QLatin1String("contents") && display != QLatin1String("none")) {
        return Placement::ownLine;
    }
    // Reached only when the display says nothing about a box: a paragraph with "contents" still
    // gets its own line, while one with "inline" has already returned above.
    switch (atspiRole) {
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TABLE_ROW:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_BLOCK_QUOTE:
    case ATSPI_ROLE_ARTICLE:
    case ATSPI_ROLE_HEADER:
    case ATSPI_ROLE_FOOTER:
    case ATSPI_ROLE_LANDMARK:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_SEPARATOR:
    case ATSPI_ROLE_FOOTNOTE:
    case ATSPI_ROLE_DEFINITION:
    case ATSPI_ROLE_DESCRIPTION_LIST:
    case ATSPI_ROLE_DESCRIPTION_TERM:
    case ATSPI_ROLE_DESCRIPTION_VALUE:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
        return Placement::ownLine;
    case ATSPI_ROLE_TABLE_CELL:
    case ATSPI_ROLE_TABLE_COLUMN_HEADER:
    case ATSPI_ROLE_TABLE_ROW_HEADER:
    case ATSPI_ROLE_COLUMN_HEADER:
    case ATSPI_ROLE_ROW_HEADER:
        return Placement::cell;
    default:
        return Placement::inLine;
    }
}

// Called by expand with one character at a time, so blanks after a block are swallowed one by one
// until something else arrives. After a block "A", the characters " " and "b" give "A", a line
// break and "b".
void Joined::addCharacters(const QString& characters) {
    QStringView rest(characters);
    if (lineBreakDue_) {
        // The white space between two blocks is the line break itself.
        while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t')) {
            rest = rest.mid(1);
        }
        // Text that starts with a line break brings the one that is due, so a second would leave
        // an empty line.
        if (!rest.isEmpty() && rest.front() != u'\n') {
            breakLineUnlessAtOne();
        }
    }
    // Returns before the flags are cleared, so the line break stays due when only blanks have come
    // so far.
    if (rest.isEmpty()) {
        return;
    }
    text_ += rest;
    lineBreakDue_ = false;
    afterCell_ = false;
}

void Joined::addChild(const QString& text, Placement placement) {
    if (text.isEmpty()) {
        return;
    }
    switch (placement) {
    case Placement::inLine:
        addCharacters(text);
        return;
    case Placement::ownLine:
        breakLineUnlessAtOne();
        text_ += text;
        // The break after a block is only noted, not written, so a text that ends with a block
        // gets no trailing line break.
        lineBreakDue_ = true;
        afterCell_ = false;
        return;
    case Placement::cell:
        // A tab goes only between cells that follow each other directly: "1", "2" and "3" become
        // one line with two tabs, with none before the first or after the last.
        if (lineBreakDue_) {
            breakLineUnlessAtOne();
        } else if (afterCell_) {
            text_ += u'\t';
        }
        text_ += text;
        lineBreakDue_ = false;
        afterCell_ = true;
        return;
    }
}

// Does nothing on an empty text, so the result never starts with an added line break, and two
// blocks in a row get a single break between them.
void Joined::breakLineUnlessAtOne() {
    if (!text_.isEmpty() && !text_.endsWith(u'\n')) {
        text_ += u'\n';
    }
}

} // namespace AtspiEmbeddedText
