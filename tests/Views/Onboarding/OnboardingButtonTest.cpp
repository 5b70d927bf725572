// The onboarding's main button drawn for real, light and dark: its "Ctrl+Enter" hint comes after
// the title and reads at 4.5:1 at least, and the keyboard focus shows as a ring that stands out.

#include "Views/Onboarding/OnboardingKit.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QPalette darkPalette() {
    QPalette palette;
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
        palette.setColor(role, QColor(0x32, 0x32, 0x34));
    }
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(role, QColor(0xf0, 0xf0, 0xf0));
    }
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x7f, 0xd8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

double luminance(QColor color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast of a pixel of the area with the colour.
double strongestAgainst(const QImage& image, const QRect& area, const QColor& colour) {
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            best = std::max(best, contrast(image.pixelColor(x, y), colour));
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
        strongest = std::max(strongest, contrast(with.pixelColor(x, y), without.pixelColor(x, y)));
    }
    EXPECT_GE(strongest, 3.0) << theme();
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, OnboardingButtonTest, testing::Bool());

} // namespace
