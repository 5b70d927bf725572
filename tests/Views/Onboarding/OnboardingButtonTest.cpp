// The onboarding's main button drawn for real, light and dark: its "Ctrl+Enter" hint comes after
// the title and reads at 4.5:1 at least, and the keyboard focus shows as a ring that stands out.

#include "Views/Onboarding/OnboardingKit.h"
#include "support/ColourContrast.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using ColourContrast::darkPalette;

// The strongest contrast of a pixel of the area with the colour.
double strongestAgainst(const QImage& image, const QRect& area, const QColor& colour) {
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            best = std::max(best, ColourContrast::ratio(image.pixelColor(x, y), colour));
        }
    }
    return best;
}

class OnboardingButtonTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        window.setPalette(GetParam() ? darkPalette() : QApplication::style()->standardPalette());
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        button = new OnboardingButton(QStringLiteral("Continue"), &window);
        column->addWidget(button, 0, Qt::AlignCenter);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QApplication::processEvents();
    }
    QImage drawn() const { return button->grab().toImage(); }
    const char* theme() const { return GetParam() ? "dark" : "light"; }

    QWidget window;
    OnboardingButton* button = nullptr;
};

TEST_P(OnboardingButtonTest, TheHintFollowsTheTitleAndReadsOnItsPatch) {
    const QRect title = button->titleRect();
    const QRect hint = button->hintRect();
    EXPECT_GT(hint.left(), title.right()) << "after the title";
    EXPECT_TRUE(button->rect().contains(hint)) << theme();
    EXPECT_TRUE(button->rect().contains(title)) << theme();
    const QImage image = drawn();
    // The patch itself, at its left edge inside its corner; the hint's letters within.
    const QColor patch = image.pixelColor(hint.left() + 2, hint.center().y());
    EXPECT_GE(strongestAgainst(image, hint.adjusted(3, 1, -3, -1), patch), 4.5) << theme();
    const QColor background = image.pixelColor(2, button->height() / 2);
    EXPECT_GE(strongestAgainst(image, title, background), 4.5) << theme();
}

TEST_P(OnboardingButtonTest, TheKeyboardFocusShowsAsARingThatStandsOut) {
    button->clearFocus();
    QApplication::processEvents();
    const QImage without = drawn();
    button->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(button->hasFocus());
    const QImage with = drawn();
    // Along the button's edge, halfway across its top.
    double strongest = 1.0;
    for (int y = 0; y < 5; ++y) {
        const int x = button->width() / 2;
        strongest =
            std::max(strongest, ColourContrast::ratio(with.pixelColor(x, y), without.pixelColor(x, y)));
    }
    EXPECT_GE(strongest, 3.0) << theme();
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, OnboardingButtonTest, testing::Bool());

} // namespace
