/*
 * Turns two colours into relative luminances and compares the lighter with the darker; the palette
 * is built from constants.
 */
#include "support/ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double luminance(QColor color) {
    const auto channel = [](double value) {
        // Undoes the sRGB gamma, a straight line near black and a power curve above, because the
        // weights below apply to linear light.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

} // namespace

namespace ColourContrast {

double ratio(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger over the smaller makes the argument order irrelevant: white and black give
    // 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette() {
    QPalette palette;
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
        palette.setColor(role, QColor(0x30, 0x30, 0x32));
    }
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(role, QColor(0xf0, 0xf0, 0xf0));
    }
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x7f, 0xd8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace ColourContrast
