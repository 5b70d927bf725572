// The model library's rules as tables: which catalogue models the pane lists, the card state of a
// progress, the language badge, the provider logo and the gauge width.

#include "Views/ModelLibrary/ModelLibraryRules.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using ModelLibraryRules::CardState;

// The id is passed for the first two arguments, and the models differ in nothing but their id and
// two flags. The language isn't set here; the badge test sets it where it matters.
Model catalogueModel(const char* id, bool experimental, bool deprecated) {
    Model model(QString::fromLatin1(id), QString::fromLatin1(id), ModelType::voice, 5, 5,
                QStringLiteral("1 MB"));
    model.experimental = experimental;
    model.deprecated = deprecated;
    return model;
}

// One row of the filter table: two inputs, then the expected ids in their order, both of the
// models listed and of those the filter had to ask about.
struct FilterCase {
    bool showExperimental;
    bool downloaded; // what the manager answers for every model
    QStringList listed;
    QStringList asked; // the models whose download state was asked for
};

class FilteredModels : public testing::TestWithParam<FilterCase> {};

// The experimental flag is checked before the download state. With experimental models off,
// "exp-old" is dropped without a question and just "old" is asked about; with them on, both
// deprecated models are asked about. Models that aren't deprecated are listed without asking, and
// the catalogue's order is kept.
TEST_P(FilteredModels, ExperimentalFirstThenDeprecatedOnlyWhileDownloaded) {
    const FilterCase& c = GetParam();
    const std::vector<Model> catalogue{catalogueModel("plain", false, false),
                                       catalogueModel("exp", true, false), catalogueModel("old", false, true),
                                       catalogueModel("exp-old", true, true)};
    QStringList asked;
    // The callback stands in for the manager and notes each id it is asked about, so a needless or
    // repeated question makes the test fail too.
    const auto listed =
        ModelLibraryRules::filteredModels(catalogue, c.showExperimental, [&](const Model& model) {
            asked << model.id;
            return c.downloaded;
        });
    QStringList ids;
    for (const Model& model : listed) {
        ids << model.id;
    }
    EXPECT_EQ(ids, c.listed);
    EXPECT_EQ(asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilteredModels,
    testing::Values(FilterCase{false, false, {"plain"}, {"old"}},
                    FilterCase{false, true, {"plain", "old"}, {"old"}},
                    FilterCase{true, false, {"plain", "exp"}, {"old", "exp-old"}},
                    FilterCase{true, true, {"plain", "exp", "old", "exp-old"}, {"old", "exp-old"}}));

// A negative progress counts as not downloaded, and 0.999 is still downloading: the downloaded
// state is expected at 1.0, not at a value rounded up to it.
TEST(ModelLibraryRules, CardStateOfAProgress) {
    const std::vector<std::pair<double, CardState>> table{
        {0.0, CardState::notDownloaded}, {-1.0, CardState::notDownloaded}, {0.01, CardState::downloading},
        {0.5, CardState::downloading},   {0.999, CardState::downloading},  {1.0, CardState::downloaded}};
    for (const auto& [progress, state] : table) {
        EXPECT_EQ(ModelLibraryRules::cardState(progress), state) << progress;
    }
}

// Both badged models have the language "en", so the id makes the difference: "large-distil" gives
// "Lite" and "small.en" gives "English". A model without a language set gets no badge, which is an
// empty result and not an empty label.
TEST(ModelLibraryRules, LanguageBadge) {
    Model liteEnglish = catalogueModel("large-distil", false, false);
    liteEnglish.language = QStringLiteral("en");
    Model english = catalogueModel("small.en", false, false);
    english.language = QStringLiteral("en");
    const Model multilingual = catalogueModel("small", false, false);
    EXPECT_EQ(ModelLibraryRules::languageBadge(liteEnglish)->label, QStringLiteral("Lite"));
    EXPECT_EQ(ModelLibraryRules::languageBadge(english)->label, QStringLiteral("English"));
    EXPECT_TRUE(
        ModelLibraryRules::languageBadge(english)->help.endsWith(QStringLiteral("Multilanguage model")));
    EXPECT_FALSE(ModelLibraryRules::languageBadge(multilingual));
}

// The match is case-sensitive: "openai" finds its logo, while "OpenAI" and an empty id fall back
// to the logo that "local" has.
TEST(ModelLibraryRules, ProviderLogoByExactId) {
    const std::vector<std::pair<QString, QString>> table{
        {"openai", "ProviderLogoOpenAI"},       {"anthropic", "ProviderLogoAnthropic"},
        {"groq", "ProviderLogoGroq"},           {"deepgram", "ProviderLogoDeepgram"},
        {"ollama", "ProviderLogoOllama"},       {"local", "ProviderLogoParlavinetto"},
        {"OpenAI", "ProviderLogoParlavinetto"}, {"", "ProviderLogoParlavinetto"}};
    for (const auto& [id, logo] : table) {
        EXPECT_EQ(ModelLibraryRules::providerLogoName(id), logo) << id.toStdString();
    }
}

// The bar is 3 wide for each point, and the value is held between 0 and 10: 7 gives 21, -3 gives
// 0, and 14 gives 30, the same as 10.
TEST(ModelLibraryRules, GaugeWidthAndTitle) {
    const std::vector<std::pair<int, int>> table{{0, 0}, {5, 15}, {7, 21}, {10, 30}, {-3, 0}, {14, 30}};
    for (const auto& [value, width] : table) {
        EXPECT_EQ(ModelLibraryRules::gaugeFillWidth(value), width) << value;
    }
    EXPECT_EQ(ModelLibraryRules::paneTitle(true), QStringLiteral("Voice models"));
    EXPECT_EQ(ModelLibraryRules::paneTitle(false), QStringLiteral("Language models"));
}

} // namespace
