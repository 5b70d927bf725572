#pragma once

// The application's own button looks, shared by every window, built from the palette so that
// light and dark themes both read well:
// - primary: white 14-pixel text on the accent colour (or a colour of the caller's), padded
//   12 by 6, corners of 6; large: title-sized text padded 30 by 10, corners of 8;
// - secondary: text in the text colour on the text colour at 20 %, corners of 5; large as above;
// - tertiary: text and a 1-pixel outline in the text colour, no fill;
// - icon: the label alone in the text colour, no padding or background.
// `isDisabled` only changes the colours (gray behind primary text, the text at 50 % otherwise);
// a caller that shows a disabled button also disables it, which gives the same colours. A
// pressed button darkens. The look follows theme changes by itself.

#include <QAbstractButton>
#include <QColor>
#include <optional>

class QLineEdit;

enum class ButtonStyle { primary, primaryLarge, secondary, secondaryLarge, tertiary, icon };

struct ButtonStyleOptions {
    bool isDisabled = false;
    std::optional<QColor> color = std::nullopt;     // primary styles: the background; the accent when none
    std::optional<QColor> textColor = std::nullopt; // primary style: the text; white when none
    int textSize = 14;                              // primary style, in pixels
};

namespace ButtonStyles {

void apply(QAbstractButton* button, ButtonStyle style, ButtonStyleOptions options = {});
// Changes the options' disabled look of a button styled by apply().
void setDisabledLook(QAbstractButton* button, bool isDisabled);
// The style sheet apply() gives for the palette; for tests of the colours.
QString styleSheet(ButtonStyle style, const ButtonStyleOptions& options, const QPalette& palette);

} // namespace ButtonStyles

namespace TextFieldStyle {

// The primary text field: padded 10, white with a thin gray border and corners of 5, and dark
// text, in every theme.
void applyPrimary(QLineEdit* field);

} // namespace TextFieldStyle
