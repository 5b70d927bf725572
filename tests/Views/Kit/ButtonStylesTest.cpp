// The button styles drawn for real, light and dark: each label stands out from its background,
// the disabled look only changes colours, and a theme change restyles a button by itself.

#include "Views/Kit/ButtonStyles.h"

#include "support/ColourContrast.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using ColourContrast::darkPalette;

// The background beside the label and the label's strongest pixel, as drawn over the window.
std::pair<QColor, QColor> backgroundAndText(QPushButton& button) {
    // Grabs the parent rather than the button, so a style that leaves its background unpainted
    // shows the window colour behind it, as on screen.
    const QImage image = button.parentWidget()->grab(button.geometry()).toImage();
    const QColor background = image.pixelColor(4, image.height() / 2);
    QColor text = background;
    // The ratio of a colour with itself, so only a pixel that differs can replace the background.
    // A label that cannot be seen gives the same colour twice.
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y) {
        // Scans only the middle half of the width, which keeps the side borders out: in an image
        // 80 pixels wide, x runs from 20 to 59.
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
            const double ratio = ColourContrast::ratio(image.pixelColor(x, y), background);
            if (ratio > best) {
                best = ratio;
                text = image.pixelColor(x, y);
            }
        }
    }
    return {background, text};
}

// The parameter picks the theme: true for dark, false for light.
class ButtonStylesTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Has to come before the palette is set, because the light case asks the application's
        // current style for its standard palette.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        window.setPalette(GetParam() ? darkPalette() : QApplication::style()->standardPalette());
        window.resize(300, 100);
        window.show();
    }
    // Outlives the buttons the tests create on the stack, so each one leaves its parent before the
    // window is destroyed.
    QWidget window;
};

TEST_P(ButtonStylesTest, EveryLabelReadsOnItsBackground) {
    struct Case {
        ButtonStyle style;
        bool disabledLook;
        const char* name;
    };
    const Case cases[] = {
        {ButtonStyle::primary, false, "primary"},
        {ButtonStyle::primary, true, "primary, disabled"},
        {ButtonStyle::primaryLarge, false, "large primary"},
        {ButtonStyle::secondary, false, "secondary"},
        {ButtonStyle::secondaryLarge, false, "large secondary"},
        {ButtonStyle::tertiary, false, "tertiary"},
    };
    for (const Case& c : cases) {
        // The button lives for one turn of the loop, so no earlier one is left in the window when
        // the next is grabbed.
        QPushButton button(QStringLiteral("MMMM"), &window);
        ButtonStyles::apply(&button, c.style, {.isDisabled = c.disabledLook});
        button.adjustSize();
        button.show();
        QApplication::processEvents();
        const auto [background, text] = backgroundAndText(button);
        EXPECT_GE(ColourContrast::ratio(background, text), 3.0)
            << c.name << (GetParam() ? " (dark)" : " (light)");
    }
}

TEST_P(ButtonStylesTest, TheDisabledLookChangesColoursOnlyAndFollowsTheTheme) {
    QPushButton button(QStringLiteral("Save"), &window);
    ButtonStyles::apply(&button, ButtonStyle::primary);
    button.adjustSize();
    button.show();
    QApplication::processEvents();
    const QColor enabled = backgroundAndText(button).first;
    // The primary background comes from the window's palette, which the last step of this test
    // relies on.
    EXPECT_EQ(enabled, window.palette().color(QPalette::Highlight));

    ButtonStyles::setDisabledLook(&button, true);
    QApplication::processEvents();
    EXPECT_EQ(backgroundAndText(button).first, QColor(0x8e, 0x8e, 0x93)) << "gray behind the text";
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // A button switched off with setEnabled(false) would ignore this click and leave the count at
    // 0.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "the look alone does not make the button inert";

    // The normal look has to return first, since the disabled one paints a fixed gray that would
    // hide a change of Highlight.
    ButtonStyles::setDisabledLook(&button, false);
    QPalette other = window.palette();
    other.setColor(QPalette::Highlight, QColor(0x20, 0xa0, 0x40));
    // Nothing in ButtonStyles is called after this, so the new colour can reach the button only
    // through its own reaction to the palette.
    window.setPalette(other);
    QApplication::processEvents();
    EXPECT_EQ(backgroundAndText(button).first, QColor(0x20, 0xa0, 0x40));
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, ButtonStylesTest, testing::Bool());

} // namespace
