#pragma once

// Text of an AT-SPI element with its embedded objects expanded. Browsers give the text of a
// document, a paragraph or a selection that spans elements as the object-replacement character
// U+FFFC in place of each child element (a link, a paragraph); here each placeholder becomes the
// text of its child, recursively, joined to the text around it where the browser's own plain text of
// the same content (its X11 selection) breaks it: a block (a paragraph, a heading, a list item, a
// table row) on a line of its own, the cells of a row separated by tabs, anything inline (a link,
// emphasis) as it is. Accessibility thread only (AtspiThread), except the joining, which is plain.

#include <QString>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiText AtspiText;

namespace AtspiEmbeddedText {

// Bounds on one expansion: placeholders expanded, nesting depth and characters; what is past
// them is left out.
inline constexpr int maxObjects = 500;
inline constexpr int maxDepth = 12;
inline constexpr int maxCharacters = 100000;

inline constexpr char16_t placeholder = u'\uFFFC';

// The characters from start to end (character offsets) of the element's text. With selectedOnly,
// a child that has a selection of its own contributes only its selected part (a selection that
// starts or ends inside a child), others their whole text. Placeholders that cannot be expanded
// are dropped.
QString expandedText(AtspiAccessible* accessible, AtspiText* text, int start, int end, bool selectedOnly);

// Whether the text is empty but for placeholders and white space.
bool onlyPlaceholders(const QString& text);

// Where the text of an embedded child goes: by its CSS display where the application gives it
// (the "display" object attribute of the browsers), else by its role.
enum class Placement { inLine, ownLine, cell };
Placement placementOf(int atspiRole, const QString& display);

// An element's text built from its own characters and its children's texts, in order.
class Joined {
public:
    void addCharacters(const QString& characters);
    // An empty text adds nothing, not even a line break.
    void addChild(const QString& text, Placement placement);
    const QString& text() const { return text_; }

private:
    void breakLineUnlessAtOne();

    QString text_;
    bool lineBreakDue_ = false; // after a block: what follows starts a new line
    bool afterCell_ = false;
};

} // namespace AtspiEmbeddedText
