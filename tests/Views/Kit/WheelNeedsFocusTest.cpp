// The wheel over a pop-up, slider or spin box on a scrolled page: without the keyboard focus it
// scrolls the page and leaves the value; with the focus it changes the value.

#include "Views/Kit/WheelNeedsFocus.h"

#include "Views/Kit/SettingsScrollView.h"
#include "support/WheelTurn.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Describes one kind of control: how to make it and how to read its value. Values are read as text
// so that all kinds can be compared in the same way. The casts are valid only because a row's
// reader is given the widget from that same row's maker.
struct Control {
    const char* kind;
    std::function<QWidget*()> make;
    std::function<QString(QWidget*)> value;
};

const Control controls[] = {
    {"pop-up",
     [] {
         auto* popUp = new QComboBox;
         popUp->addItems({QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("French")});
         // The controls start in the middle of their range, so a turn of the wheel in either
         // direction has a value to move to.
         popUp->setCurrentIndex(1);
         return popUp;
     },
     [](QWidget* control) { return static_cast<QComboBox*>(control)->currentText(); }},
    {"slider",
     [] {
         auto* slider = new QSlider(Qt::Horizontal);
         slider->setRange(0, 100);
         slider->setValue(50);
         return slider;
     },
     [](QWidget* control) { return QString::number(static_cast<QSlider*>(control)->value()); }},
    {"spin box",
     [] {
         auto* spinBox = new QSpinBox;
         spinBox->setRange(0, 100);
         spinBox->setValue(50);
         return spinBox;
     },
     [](QWidget* control) { return static_cast<QSpinBox*>(control)->text(); }},
};

TEST(WheelNeedsFocus, TheWheelScrollsThePageUnlessTheControlHasTheFocus) {
    for (const Control& c : controls) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // With 400 pixels above and below, the content is much taller than the 300 pixel window,
        // and the page can still scroll down once the control is in view.
        column->addSpacing(400);
        QWidget* control = c.make();
        WheelNeedsFocus::apply(control);
        column->addWidget(control);
        column->addSpacing(400);
        SettingsScrollView page(content);
        page.resize(400, 300);
        page.show();
        QApplication::setActiveWindow(&page);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        page.ensureWidgetVisible(control);
        control->clearFocus(); // the window gave it the focus as its first control
        QScrollBar* bar = page.verticalScrollBar();
        // Both values are read after the page has moved to the control, so only the turn of the
        // wheel counts.
        const int scrolled = bar->value();
        const QString value = c.value(control);

        WheelTurn::over(control, -120);
        EXPECT_EQ(c.value(control), value) << c.kind << ": the wheel edits it without the focus";
        EXPECT_GT(bar->value(), scrolled) << c.kind << ": the page does not scroll";
        EXPECT_FALSE(control->hasFocus()) << c.kind << ": the wheel gave it the focus";

        control->setFocus();
        // The position is read anew because the first turn has moved the page.
        const int focusedAt = bar->value();
        WheelTurn::over(control, -120);
        // Only a change is asked for, as the direction differs: turning down selects the pop-up's
        // next entry but lowers the numbers.
        EXPECT_NE(c.value(control), value) << c.kind << ": with the focus, the wheel changes it";
        EXPECT_EQ(bar->value(), focusedAt) << c.kind;
    }
}

} // namespace
