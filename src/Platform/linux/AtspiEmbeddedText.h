#pragma once

// Text of an AT-SPI element with its embedded objects expanded. Browsers give the text of a
// document, a paragraph or a selection that spans elements as the object-replacement character
// U+FFFC in place of each child element (a link, a paragraph); here each placeholder becomes the
// text of its child, recursively. Accessibility thread only (AtspiThread).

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

} // namespace AtspiEmbeddedText
