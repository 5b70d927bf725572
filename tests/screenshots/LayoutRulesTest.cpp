// The rules of the layout check on small windows: a label narrower than its text is cut unless it
// breaks its lines inside words (and is as high as those lines); a sheet on its backdrop may lie
// over the page's controls.

#include "LayoutRules.h"

#include "Views/Kit/WrappingLabel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString path = QStringLiteral("/home/someone/Documents/").append(QString(160, u'x'));

struct LabelCase {
    const char* name;
    std::function<QLabel*()> make;
    bool highEnough; // given the height its text needs at its width
    bool cut;
};

void PrintTo(const LabelCase& label, std::ostream* out) {
    *out << label.name;
}

class TextRule : public testing::TestWithParam<LabelCase> {};

TEST_P(TextRule, FindsTheLabelsThatCutTheirText) {
    QWidget window;
    QLabel* label = GetParam().make();
    label->setParent(&window);
    const int width = 200;
    label->setGeometry(0, 0, width,
                       GetParam().highEnough ? label->heightForWidth(width) : label->fontMetrics().height());
    window.resize(width, 1000);
    window.show();
    QApplication::processEvents();
    const QStringList faults = LayoutRules::faultsOf(&window);
    EXPECT_EQ(faults.filter(QStringLiteral("text-cut")).size(), GetParam().cut ? 1 : 0)
        << faults.join(u'\n').toStdString();
}

QLabel* wordWrapped() {
    auto* label = new QLabel(path);
    label->setWordWrap(true);
    return label;
}

INSTANTIATE_TEST_SUITE_P(
    Labels, TextRule,
    testing::Values(LabelCase{"OneLine", [] { return new QLabel(path); }, false, true},
                    LabelCase{"WrappedBetweenWordsOnly", wordWrapped, true, true},
                    LabelCase{"WrappedInsideWords", [] { return new WrappingLabel(path); }, true, false},
                    LabelCase{"WrappedInsideWordsTooLow", [] { return new WrappingLabel(path); }, false,
                              true}),
    [](const testing::TestParamInfo<LabelCase>& label) { return std::string(label.param.name); });

// A field over a button is an overlap, unless it lies on a backdrop over the whole window that
// holds the page (and so its button) while a sheet is open.
TEST(OverlapRule, ASheetOnItsBackdropMayCoverThePage) {
    for (const bool backdrop : {false, true}) {
        QWidget window;
        window.resize(400, 300);
        auto* button = new QPushButton(QStringLiteral("Create"), &window);
        button->setGeometry(250, 10, 120, 30);
        auto* holder = backdrop ? new QWidget(&window) : &window;
        holder->setGeometry(window.rect());
        auto* field = new QLineEdit(holder);
        field->setGeometry(200, 20, 180, 30);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(LayoutRules::faultsOf(&window).filter(QStringLiteral("overlap")).isEmpty(), backdrop)
            << LayoutRules::faultsOf(&window).join(u'\n').toStdString();
    }
}

} // namespace
