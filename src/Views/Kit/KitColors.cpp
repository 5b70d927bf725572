/*
 * Works out colours from the palette passed to each call and stores none, so a caller that asks
 * while painting follows theme changes. isDark() splits themes at half lightness and picks between
 * the two fixed reds of error().
 */
#include "Views/Kit/KitColors.h"

namespace KitColors {

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor textAt(const QPalette& palette, qreal opacity) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(float(opacity));
    return color;
}

QColor error(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0x6b, 0x6b) : QColor(0xc6, 0x28, 0x28);
}

QColor secondary(const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    // Black text on a white window gives 0 * 0.6 + 1 * 0.4 = 0.4 in each channel, an opaque gray.
    const auto mix = [](float a, float b) { return a * 0.6f + b * 0.4f; };
    return QColor::fromRgbF(mix(text.redF(), window.redF()), mix(text.greenF(), window.greenF()),
                            mix(text.blueF(), window.blueF()));
}

QColor accent(const QPalette& palette) {
    // Naming the Active group keeps the accent the same whatever the palette's current group is.
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor onAccent(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::HighlightedText);
}

} // namespace KitColors
