// The text rule of the layout check on single labels: a label narrower than its text is cut
// unless it breaks its lines inside words (and is as high as those lines).

#include "LayoutRules.h"

#include "Views/Kit/WrappingLabel.h"

#include <QApplication>
#include <QLabel>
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

} // namespace
