// Every scene of the screenshot program (ScreenshotScenes.h) against the layout rules
// (LayoutRules.h), on the test session's screen of 1280 by 800: each window at the size it opens
// with and at its minimum size, and the wheel over its pop-ups, sliders and spin boxes.

#include "LayoutRules.h"
#include "ScreenshotScenes.h"

#include <QApplication>
#include <gtest/gtest.h>

void PrintTo(const ScreenshotScenes::Scene& scene, std::ostream* out) {
    *out << scene.name.toStdString();
}

namespace {

// Pop-ups count as windows here and tool tips do not. A hidden window is skipped, so a scene has
// to show whatever it wants measured.
std::vector<QWidget*> shownWindows() {
    std::vector<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::ToolTip) {
            windows.push_back(window);
        }
    }
    return windows;
}

QStringList faultsOfShownWindows() {
    QStringList faults;
    for (QWidget* window : shownWindows()) {
        faults << LayoutRules::faultsOf(window);
    }
    return faults;
}

std::string lines(const QStringList& faults) {
    return faults.join(u'\n').toStdString();
}

class LayoutCheck : public testing::TestWithParam<ScreenshotScenes::Scene> {
protected:
    void SetUp() override {
        shot_ = GetParam().make(context_);
        if (!shot_.window->isVisible()) {
            shot_.window->show();
        }
        settleScene();
    }

    // Members are destroyed in reverse order, so shot_ and the window it holds go before the
    // context_ the scene was built from. Swapping the two declarations would turn that round.
    ScreenshotContext context_;
    ScreenshotShot shot_;
};

TEST_P(LayoutCheck, FitsAtItsOpeningSize) {
    const QStringList faults = faultsOfShownWindows();
    EXPECT_TRUE(faults.isEmpty()) << lines(faults);
}

TEST_P(LayoutCheck, FitsAtItsMinimumSize) {
    for (QWidget* window : shownWindows()) {
        // The larger of the set minimum and the layout's own hint, taken side by side: 300x0 and
        // 280x200 give 300x200. Pop-ups keep their opening size, and so does a window whose result
        // has an empty side.
        const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
        if (window->windowType() != Qt::Popup && !minimum.isEmpty()) {
            window->resize(minimum);
        }
    }
    settleScene();
    const QStringList faults = faultsOfShownWindows();
    EXPECT_TRUE(faults.isEmpty()) << lines(faults);
}

TEST_P(LayoutCheck, TheWheelScrollsThePageWithoutEditing) {
    QStringList faults;
    for (QWidget* window : shownWindows()) {
        faults << LayoutRules::wheelEdits(window);
    }
    EXPECT_TRUE(faults.isEmpty()) << lines(faults);
}

// gtest accepts letters, digits and underscores in a parameter's name, so modes-list becomes
// modes_list. Two scenes must not end up with the same name after the replacement.
std::string sceneName(const testing::TestParamInfo<ScreenshotScenes::Scene>& info) {
    return QString(info.param.name).replace(u'-', u'_').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scenes, LayoutCheck, testing::ValuesIn(ScreenshotScenes::all()), sceneName);

} // namespace
