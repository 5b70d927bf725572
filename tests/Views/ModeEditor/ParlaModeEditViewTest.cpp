// The special mode's page over the real model manager and mode manager: each choice in its
// pop-ups lands in the three user-defaults keys, with the language kept English for the special
// mode's English-only voice model, a model that is no longer offered replaced when the page is
// shown, and the modes reloaded once per stored change.

#include "Views/ModeEditor/ParlaModeEditView.h"

#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Views/Kit/BackButton.h"
#include "Views/Kit/SettingsSelection.h"
#include "Views/ModeEditor/ModeChoiceRules.h"
#include "support/ScriptedAxManager.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace {

class ReloadCountingModeManager final : public ModeManager {
public:
    using ModeManager::ModeManager;
    void reloadModes() override {
        ++reloads;
        ModeManager::reloadModes();
    }
    int reloads = 0;
};

enum class Picker { language, voiceModel, languageModel };

const std::vector<const DefaultsKey<QString>*>& parlaKeys() {
    static const std::vector<const DefaultsKey<QString>*> keys{&ModeSettings::parlaModeLanguage,
                                                               &ModeSettings::parlaModeVoiceModelID,
                                                               &ModeSettings::parlaModeLanguageModelID};
    return keys;
}

// What each key holds; no entry for a key that holds nothing.
std::map<QString, QString> storedKeys() {
    std::map<QString, QString> stored;
    for (const auto* key : parlaKeys()) {
        if (key->isStored()) {
            stored[key->name()] = key->read();
        }
    }
    return stored;
}

class ParlaModeEditViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(base.path()));
        ASSERT_TRUE(QDir().mkpath(base.path() + QStringLiteral("/parlavinetto/modes")));
        ASSERT_TRUE(QDir().mkpath(applicationSupportFolderURL()));
        for (const Model* model : {&Model::tiny(), &Model::tinyEn()}) {
            QFile file(model->localURL());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("model");
        }
        models.refreshDownloadedModels();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return models.isDownloaded(Model::tinyEn()); }));
    }

    void reset(const std::map<QString, QString>& keys) {
        for (const auto* key : parlaKeys()) {
            UserDefaults::standard().removeValue(key->name());
            if (const auto value = keys.find(key->name()); value != keys.end()) {
                key->write(value->second);
            }
        }
    }

    void useActiveMode(const QString& voiceModelID) {
        Mode active;
        active.key = QStringLiteral("dictation");
        active.name = QStringLiteral("Dictation");
        active.voiceModelID = voiceModelID;
        ASSERT_TRUE(modes.saveMode(active));
        modes.setActiveMode(active.key, false);
    }

    QComboBox* picker(ParlaModeEditView& page, Picker which) {
        switch (which) {
        case Picker::language:
            return page.languagePicker();
        case Picker::voiceModel:
            return page.voiceModelPicker();
        case Picker::languageModel:
            break;
        }
        return page.languageModelPicker();
    }

    static void answer(ParlaModeEditView& page, const QString& button) {
        QMessageBox* question = page.openQuestion();
        ASSERT_NE(question, nullptr);
        for (QAbstractButton* candidate : question->buttons()) {
            if (candidate->text() == button) {
                candidate->click();
                TestEnvironment::processEvents();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }

    // Picks the item of the id as a user would; false when the pop-up does not offer it.
    bool choose(QComboBox* pickerView, const QString& id) {
        const int index = pickerView->findData(id);
        if (index < 0) {
            return false;
        }
        pickerView->setCurrentIndex(index);
        Q_EMIT pickerView->activated(index);
        return true;
    }

    QTemporaryDir base;
    ModelManager models;
    ScriptedAxManager ax;
    ReloadCountingModeManager modes{models, ax, nullptr};
    SettingsSelection selection;
    ModeEditorContext context{models, modes, selection};
};

const QString voiceKey = ModeSettings::parlaModeVoiceModelID.name();
const QString languageKey = ModeSettings::parlaModeLanguage.name();
const QString languageModelKey = ModeSettings::parlaModeLanguageModelID.name();

TEST_F(ParlaModeEditViewTest, EachChoiceStoresItsKeyAndReloadsTheModes) {
    struct Case {
        const char* name;
        std::map<QString, QString> before;
        QString activeVoiceModel;
        Picker picker;
        QString choice;
        std::map<QString, QString> after;
        int reloads;
        bool asks; // "Use a cloud model?" first, answered yes
    };
    const std::map<QString, QString> tiny{{voiceKey, "tiny"}};
    const std::map<QString, QString> tinyEn{{voiceKey, "tiny.en"}};
    const std::vector<Case> cases{
        {"voice model",
         tiny,
         "tiny",
         Picker::voiceModel,
         "pv-deepgram-nova-2",
         {{voiceKey, "pv-deepgram-nova-2"}},
         1,
         true},
        {"language model",
         tiny,
         "tiny",
         Picker::languageModel,
         "pv-gpt-4o",
         {{voiceKey, "tiny"}, {languageModelKey, "pv-gpt-4o"}},
         1,
         false},
        {"German with a multilingual voice model",
         tiny,
         "tiny",
         Picker::language,
         "de",
         {{voiceKey, "tiny"}, {languageKey, "de"}},
         1,
         false},
        {"German with an English-only voice model goes back to English",
         tinyEn,
         "tiny",
         Picker::language,
         "de",
         {{voiceKey, "tiny.en"}, {languageKey, "en"}},
         2,
         false},
        {"the special mode's own voice model decides, not the active mode's",
         tiny,
         "tiny.en",
         Picker::language,
         "fr",
         {{voiceKey, "tiny"}, {languageKey, "fr"}},
         1,
         false},
        {"English is never checked",
         {{voiceKey, "tiny.en"}, {languageKey, "de"}},
         "tiny",
         Picker::language,
         "en",
         {{voiceKey, "tiny.en"}, {languageKey, "en"}},
         1,
         false},
        {"an English-only voice model keeps a stored language",
         {{voiceKey, "tiny"}, {languageKey, "de"}},
         "tiny",
         Picker::voiceModel,
         "tiny.en",
         {{voiceKey, "tiny.en"}, {languageKey, "de"}},
         1,
         false},
        {"the choice already stored changes nothing", tiny, "tiny", Picker::voiceModel, "tiny", tiny, 0,
         false},
        {"the default language chosen again changes nothing", tiny, "tiny", Picker::language, "en", tiny, 0,
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        reset(test.before);
        useActiveMode(test.activeVoiceModel);
        ParlaModeEditView page(context);
        page.show();
        modes.reloads = 0;
        ASSERT_TRUE(choose(picker(page, test.picker), test.choice));
        EXPECT_EQ(page.openQuestion() != nullptr, test.asks);
        if (page.openQuestion()) {
            answer(page, QStringLiteral("Use Cloud Model"));
        }
        EXPECT_EQ(storedKeys(), test.after);
        EXPECT_EQ(modes.reloads, test.reloads);
        EXPECT_EQ(page.languagePicker()->currentData().toString(), ModeSettings::parlaModeLanguage.read());
        EXPECT_EQ(page.voiceModelPicker()->currentData().toString(),
                  ModeSettings::parlaModeVoiceModelID.read());
        EXPECT_EQ(modes.makeParlaMode().language, ModeSettings::parlaModeLanguage.read());
    }
}

TEST_F(ParlaModeEditViewTest, ShowingThePageReplacesAModelThatIsNoLongerOffered) {
    const std::map<QString, QString> deleted{{languageModelKey, "a-language-model-that-was-deleted"}};
    reset(deleted);
    ParlaModeEditView page(context);
    EXPECT_EQ(modes.reloads, 0);
    EXPECT_EQ(storedKeys(), deleted) << "nothing is stored before the page is shown";
    page.show();
    const std::vector<Model> voices = models.getAvailableVoiceModels(true);
    const std::vector<Model> languageModels = models.getAvailableLanguageModels(true);
    ASSERT_FALSE(voices.empty());
    ASSERT_FALSE(languageModels.empty());
    ASSERT_TRUE(languageModels.front().isCloud());
    // The voice model on disk takes the place of "small" at once; the cloud language model only
    // once the user agreed.
    EXPECT_EQ(storedKeys(),
              (std::map<QString, QString>{{voiceKey, voices.front().id},
                                          {languageModelKey, "a-language-model-that-was-deleted"}}));
    answer(page, QStringLiteral("Use Cloud Model"));
    // "small", the default, is not on disk: the first offered voice model takes its place.
    EXPECT_EQ(storedKeys(), (std::map<QString, QString>{{voiceKey, voices.front().id},
                                                        {languageModelKey, languageModels.front().id}}));
    EXPECT_EQ(modes.reloads, 2);
    EXPECT_EQ(page.voiceModelPicker()->currentData().toString(), voices.front().id);
    EXPECT_EQ(page.voiceModelPicker()->count(), static_cast<int>(voices.size()));
    EXPECT_EQ(page.languagePicker()->currentText(), QStringLiteral("English"));

    page.hide();
    page.show();
    EXPECT_EQ(modes.reloads, 2) << "offered choices are left alone";
}

TEST_F(ParlaModeEditViewTest, DecliningACloudModelKeepsTheStoredChoice) {
    reset({{voiceKey, "tiny"}});
    ParlaModeEditView page(context);
    page.show();
    modes.reloads = 0;
    ASSERT_TRUE(choose(page.voiceModelPicker(), Model::pvDeepgramNova2().id));
    ASSERT_NE(page.openQuestion(), nullptr);
    EXPECT_TRUE(page.openQuestion()->text().startsWith("Recordings made in this mode will be sent to"))
        << page.openQuestion()->text().toStdString();
    answer(page, QStringLiteral("Cancel"));
    EXPECT_EQ(storedKeys(), (std::map<QString, QString>{{voiceKey, "tiny"}}));
    EXPECT_EQ(page.voiceModelPicker()->currentData().toString(), "tiny");
    EXPECT_EQ(modes.reloads, 0);

    const std::map<QString, QString> deleted{{voiceKey, "tiny"},
                                             {languageModelKey, "a-language-model-that-was-deleted"}};
    reset(deleted);
    ParlaModeEditView opened(context);
    opened.show();
    answer(opened, QStringLiteral("Cancel"));
    EXPECT_EQ(storedKeys(), deleted) << "no cloud model replaces it without a yes";
}

TEST_F(ParlaModeEditViewTest, ALanguageTheEnglishOnlyVoiceModelCannotTakeGoesBackToEnglishAndSaysWhy) {
    reset({{voiceKey, "tiny.en"}});
    ParlaModeEditView page(context);
    page.show();
    EXPECT_TRUE(page.languageNote()->isHidden());
    ASSERT_TRUE(choose(page.languagePicker(), QStringLiteral("de")));
    EXPECT_EQ(ModeSettings::parlaModeLanguage.read(), "en");
    EXPECT_EQ(page.languagePicker()->currentData().toString(), "en");
    EXPECT_FALSE(page.languageNote()->isHidden());
    EXPECT_TRUE(page.languageNote()->text().contains(Model::tinyEn().displayName()))
        << page.languageNote()->text().toStdString();
    EXPECT_TRUE(page.languageNote()->text().contains("only English"))
        << page.languageNote()->text().toStdString();

    ASSERT_TRUE(choose(page.voiceModelPicker(), QStringLiteral("tiny")));
    ASSERT_TRUE(choose(page.languagePicker(), QStringLiteral("de")));
    EXPECT_EQ(ModeSettings::parlaModeLanguage.read(), "de");
    EXPECT_TRUE(page.languageNote()->isHidden());
}

TEST_F(ParlaModeEditViewTest, TheStreamingModelNarrowsTheLanguagesAndAnUnofferedLanguageShowsNoChoice) {
    reset({{voiceKey, "tiny"}, {languageKey, "auto"}});
    ParlaModeEditView page(context);
    page.show();
    EXPECT_EQ(page.languagePicker()->count(), static_cast<int>(Language::allLanguages().size()));
    EXPECT_EQ(page.languagePicker()->currentText(), QStringLiteral("Automatic"));
    ASSERT_TRUE(choose(page.voiceModelPicker(), Model::pvDeepgramNova2().id));
    answer(page, QStringLiteral("Use Cloud Model"));
    EXPECT_EQ(page.languagePicker()->count(), static_cast<int>(Language::streamingLanguages().size()));
    EXPECT_EQ(page.languagePicker()->currentIndex(), -1);
    EXPECT_EQ(ModeSettings::parlaModeLanguage.read(), "auto");
}

TEST_F(ParlaModeEditViewTest, TheBackButtonLeavesTheSelectionAlone) {
    ParlaModeEditView page(context);
    QSignalSpy back(&page, &ParlaModeEditView::navigateBack);
    page.show();
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(selection.selectedTabID(), QStringLiteral("modes"));
    EXPECT_TRUE(selection.showVoiceModels());
}

TEST(ModeChoiceRules, LanguagesOfAVoiceModelAndTheCorrectionOfAModelChoice) {
    EXPECT_EQ(&ModeChoiceRules::languagesFor(QStringLiteral("pv-deepgram-nova-2")),
              &Language::streamingLanguages());
    EXPECT_EQ(&ModeChoiceRules::languagesFor(QStringLiteral("small")), &Language::allLanguages());

    const std::vector<Model> offered{Model::small(), Model::tiny()};
    const std::vector<std::tuple<std::vector<Model>, QString, std::optional<QString>>> table{
        {offered, "tiny", std::nullopt},
        {offered, "small", std::nullopt},
        {offered, "gone", QStringLiteral("small")},
        {offered, "", QStringLiteral("small")},
        {{}, "gone", std::nullopt},
    };
    for (const auto& [models, current, corrected] : table) {
        EXPECT_EQ(ModeChoiceRules::correctedModelID(models, current), corrected) << current.toStdString();
    }
}

} // namespace
