// The small parts of a model card at the size their layout gives them: every number and caption
// they show fits whole, the widest rating and the longest size caption included.

#include "Views/ModelLibrary/ModelCardElements.h"

#include "support/TestEnvironment.h"

#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct CardPartCase {
    const char* name;
    std::function<QWidget*()> make;
};

void PrintTo(const CardPartCase& part, std::ostream* out) {
    *out << part.name;
}

class ModelCardParts : public testing::TestWithParam<CardPartCase> {};

TEST_P(ModelCardParts, ShowEveryTextWhole) {
    const std::unique_ptr<QWidget> part(GetParam().make());
    part->adjustSize();
    part->show();
    TestEnvironment::processEvents();
    for (const QLabel* label : part->findChildren<QLabel*>()) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, ModelCardParts,
    testing::Values(
        CardPartCase{"RatingsOfTen", [] { return makeModelRatingsView(10, 10); }},
        CardPartCase{"RatingsOfOne", [] { return makeModelRatingsView(1, 1); }},
        CardPartCase{"SizeCaption",
                     [] { return makeActionColumn(new QWidget, QStringLiteral("4.37 GB"), nullptr); }},
        CardPartCase{"LongestSizeCaption",
                     [] { return makeActionColumn(new QWidget, QStringLiteral("12.88 GB"), nullptr); }}),
    [](const testing::TestParamInfo<CardPartCase>& part) { return std::string(part.param.name); });

} // namespace
