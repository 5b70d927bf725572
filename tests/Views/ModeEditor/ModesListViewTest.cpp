// The Modes tab driven offscreen as a user would, over a temporary modes folder with the real
// mode and model managers: modes created from the meeting card and from every template, the
// editor's groups each changing the mode's file, the question before a cloud model, "Saved" only
// after a write that succeeded, the confirmed delete, and the way back.

#include "Views/ModeEditor/ModesListView.h"

#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Views/Kit/BackButton.h"
#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/SavedIndicator.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsSelection.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/ModeEditor/LanguageModelSection.h"
#include "Views/ModeEditor/ModeEditView.h"
#include "Views/ModeEditor/ModeList.h"
#include "Views/ModeEditor/ModelDownloadNote.h"
#include "Views/ModeEditor/ParlaModeEditView.h"
#include "Views/ModeEditor/RecordingOptionsSection.h"
#include "Views/ModeEditor/VoiceModelSection.h"
#include "support/ScriptedAxManager.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for a user's pick, found by the id in the item data and not by the shown text. Qt
// emits activated only for user interaction, so setCurrentIndex alone would not reach code
// listening for it and the signal is sent by hand. An unknown id fails the test and leaves the
// pop-up as it was.
void choose(QComboBox* popUp, const QString& id) {
    const int index = popUp->findData(id);
    ASSERT_GE(index, 0) << id.toStdString();
    popUp->setCurrentIndex(index);
    Q_EMIT popUp->activated(index);
}

// Clicks the button whose text matches exactly in the alert the page has open. It returns straight
// after the click, since the alert and its buttons may be gone once the events have run. A missing
// alert or button is a test failure, but the calling test continues because the assertion leaves
// only this helper.
void answer(ModeEditView& page, const QString& button) {
    QMessageBox* alert = page.openAlert();
    ASSERT_NE(alert, nullptr) << "no question open";
    for (QAbstractButton* candidate : alert->buttons()) {
        if (candidate->text() == button) {
            candidate->click();
            TestEnvironment::processEvents();
            return;
        }
    }
    FAIL() << "no button " << button.toStdString();
}

class ModesListViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(base.path()));
        ASSERT_TRUE(QDir().mkpath(base.path() + QStringLiteral("/parlavinetto/modes")));
        // Settings outlive a single fixture, so both are put to known values here; one of the
        // tests, for instance, makes "work" the active mode.
        ModeSettings::parlaModeEnabled.write(false);
        ModeSettings::activeModeKey.write(QStringLiteral("default"));
    }

    void TearDown() override {
        // The tab goes first, so no live page is left to react to the setting written next.
        tab.reset();
        ModeSettings::parlaModeEnabled.write(false);
    }

    // Builds a fresh tab over the modes stored so far. The previous tab is destroyed once the new
    // one is assigned, so references to an earlier page or editor must not be used after another
    // call.
    ModesListView& open() {
        tab = std::make_unique<ModesListView>(ModeEditorContext{
            models, modes, selection, [this](const Model& model) { downloadsShown << model.id; }});
        tab->resize(700, 900);
        tab->show();
        TestEnvironment::processEvents();
        return *tab;
    }

    // Saves a mode named after its key, so "work" becomes "Work". The edit runs after key and name
    // are set and may override them. A failed save is only an EXPECT, because ASSERT cannot be
    // used in a function that returns a value.
    Mode storeMode(const QString& key, const std::function<void(Mode&)>& edit = {}) {
        Mode mode;
        mode.key = key;
        mode.name = key.left(1).toUpper() + key.mid(1);
        if (edit) {
            edit(mode);
        }
        EXPECT_TRUE(modes.saveMode(mode));
        return mode;
    }

    // Loads the mode through the manager and not from the page, so a test sees what was written. A
    // mode that cannot be loaded comes back as a default Mode.
    Mode stored(const QString& key) { return modes.loadMode(key).value_or(Mode()); }
    // Needs a key for which the manager can give a file path, as the result is dereferenced
    // directly.
    bool fileExists(const QString& key) { return QFile::exists(*modes.modeFileURL(key)); }

    // Needs an ordinary mode to be selected: neither the list nor the Parla mode's page has a mode
    // editor to return.
    ModeEditView& editor() {
        EXPECT_NE(tab->modeEditor(), nullptr);
        return *tab->modeEditor();
    }

    // Opens a new tab each time, so the editor returned by an earlier call is gone afterwards.
    ModeEditView& editorOf(const Mode& mode) {
        open().select(mode);
        TestEnvironment::processEvents();
        return editor();
    }

    QTemporaryDir base;
    ModelManager models;
    ScriptedAxManager ax;
    ModeManager modes{models, ax, nullptr};
    SettingsSelection selection;
    // Ids in the order in which the pages asked for a model's download to be shown; the callback
    // given in open() only records them.
    QStringList downloadsShown;
    // Declared last, so it is destroyed before the managers and the selection it was built with.
    std::unique_ptr<ModesListView> tab;
};

// A model file on disk, as the model manager sees it.
void putOnDisk(ModelManager& models, const Model& model) {
    ASSERT_TRUE(QDir().mkpath(applicationSupportFolderURL()));
    QFile file(model.localURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A few bytes are enough here: the wait below shows that the manager counts the file as
    // downloaded without real model data.
    file.write("model");
    file.close();
    models.refreshDownloadedModels();
    // The refresh may finish after its call has returned, so the helper waits until the manager
    // reports the model; a page opened earlier could still miss it.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return models.isDownloaded(model); }));
}

TEST_F(ModesListViewTest, CreateMeetingModeWritesAModeAndOpensItsEditorEachTimeWithANewKey) {
    ModesListView& page = open();
    EXPECT_EQ(page.windowTitle(), "Modes");
    page.createMeetingModeButton()->click();
    TestEnvironment::processEvents();
    ASSERT_TRUE(page.selectedMode());
    const Mode first = *page.selectedMode();
    EXPECT_EQ(page.windowTitle(), "Meeting");
    EXPECT_TRUE(fileExists(first.key));
    EXPECT_EQ(stored(first.key).name, "Meeting");
    const std::vector<Model> offered = models.getAvailableLanguageModels(true);
    ASSERT_FALSE(offered.empty());
    // The question is still open at this point. The mode's file exists already, but its language
    // model stays off until the answer.
    EXPECT_FALSE(stored(first.key).languageModelEnabled) << "no cloud model before the user agrees";
    answer(editor(), QStringLiteral("Use Cloud Model"));
    EXPECT_TRUE(stored(first.key).languageModelEnabled);
    // Agreeing takes the first model of the offered list, the same one the question was about.
    EXPECT_EQ(stored(first.key).languageModelID, offered.front().id);

    editor().backButton()->click();
    TestEnvironment::processEvents();
    EXPECT_EQ(page.windowTitle(), "Modes");
    EXPECT_FALSE(page.selectedMode());
    page.createMeetingModeButton()->click();
    TestEnvironment::processEvents();
    ASSERT_TRUE(page.selectedMode());
    // Both modes are called Meeting, so only the key keeps their files apart. A repeated key would
    // overwrite the first mode and leave one row in the list below.
    EXPECT_NE(page.selectedMode()->key, first.key);
    editor().backButton()->click();
    TestEnvironment::processEvents();
    QStringList listed;
    for (QAbstractButton* row : page.modeList()->rows()) {
        listed << row->accessibleName();
    }
    EXPECT_EQ(listed, (QStringList{"Meeting", "Meeting"}));
}

TEST_F(ModesListViewTest, EveryWayToCreateAModeAsksBeforeItsCloudLanguageModelAndDeclinedKeepsItOff) {
    const std::vector<Model> offered = models.getAvailableLanguageModels(true);
    ASSERT_FALSE(offered.empty());
    ASSERT_TRUE(offered.front().isCloud()) << "nothing on disk: the first model offered is a cloud one";
    const struct {
        const char* way;
        std::function<void(ModesListView&)> create;
    } ways[] = {
        {"Create Meeting Mode", [](ModesListView& page) { page.createMeetingModeButton()->click(); }},
        {"a template",
         [this](ModesListView& page) { page.createModeFromTemplate(modes.templateModes().at(1)); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Each way starts from a new tab, while the modes made by earlier ways stay in the folder.
        ModesListView& page = open();
        way.create(page);
        TestEnvironment::processEvents();
        ASSERT_TRUE(page.selectedMode());
        const QString key = page.selectedMode()->key;
        ASSERT_NE(editor().openAlert(), nullptr);
        EXPECT_EQ(editor().openAlert()->windowTitle(), "Use a cloud model?");
        EXPECT_TRUE(editor().openAlert()->text().contains(offered.front().provider.name))
            << editor().openAlert()->text().toStdString();
        answer(editor(), QStringLiteral("Cancel"));
        EXPECT_FALSE(stored(key).languageModelEnabled);
        // The switch has to agree with the file after a refusal; it must not stay on for a model
        // that was declined.
        EXPECT_FALSE(editor().languageModelSection()->enableSwitch()->isChecked());
        EXPECT_TRUE(fileExists(key)) << "the mode is made all the same";
    }
}

TEST_F(ModesListViewTest, AModeCreatedWithALanguageModelOnDiskHasItOnWithoutAQuestion) {
    ASSERT_TRUE(QDir().mkpath(applicationSupportFolderURL()));
    const Model local = models.languageModels().back();
    // The last language model in the manager's list has to be one that runs from a file, or there
    // would be nothing to place on disk.
    ASSERT_FALSE(local.isCloud());
    QFile file(local.localURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GGUF");
    file.close();
    models.refreshDownloadedModels();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return models.isDownloaded(local); }));
    // Opened only after the manager knows the file, so creating a mode already finds the local
    // model among those offered.
    ModesListView& page = open();
    page.createMeetingModeButton()->click();
    TestEnvironment::processEvents();
    ASSERT_TRUE(page.selectedMode());
    EXPECT_EQ(editor().openAlert(), nullptr);
    EXPECT_TRUE(stored(page.selectedMode()->key).languageModelEnabled);
    // The model on disk is taken ahead of the cloud ones, which is why there was nothing to ask.
    EXPECT_EQ(stored(page.selectedMode()->key).languageModelID, local.id);
}

TEST_F(ModesListViewTest, AModeThatCannotBeWrittenIsNotOpenedAndTheReasonIsShown) {
    ModesListView& page = open();
    // The modes folder cannot hold files: a file stands in its place.
    const QString folder = base.path() + QStringLiteral("/parlavinetto/modes");
    // Removing the folder and putting a plain file at its path makes creating the folder and
    // writing into it both fail, even for a user whom permissions would not stop.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    page.createMeetingModeButton()->click();
    TestEnvironment::processEvents();
    EXPECT_FALSE(page.selectedMode());
    // A mode that exists only in memory must not be opened, as later edits on its page would have
    // no file behind them.
    EXPECT_EQ(page.modeEditor(), nullptr);
    ASSERT_NE(page.failureAlert(), nullptr);
    EXPECT_FALSE(page.failureAlert()->text().isEmpty());
    EXPECT_EQ(page.windowTitle(), "Modes");
}

TEST_F(ModesListViewTest, EveryTemplateMakesAModeFileAndOpensItsEditor) {
    ModesListView& page = open();
    for (const Mode& templateMode : modes.templateModes()) {
        page.createModeFromTemplate(templateMode);
        ASSERT_TRUE(page.selectedMode()) << templateMode.key.toStdString();
        EXPECT_EQ(page.windowTitle(), templateMode.name);
        EXPECT_EQ(stored(page.selectedMode()->key).name, templateMode.name);
        EXPECT_NE(page.modeEditor(), nullptr);
        // Goes back to the list, so the next pass cannot pass its checks on the editor left open
        // by this one.
        page.select(std::nullopt);
    }
    // Equal counts mean that each template got a key of its own; two sharing one would leave fewer
    // modes than templates.
    EXPECT_EQ(modes.modes().size(), modes.templateModes().size());
}

TEST_F(ModesListViewTest, ChoosingARowOpensItsEditorAndTheParlaModeItsOwnPage) {
    storeMode(QStringLiteral("email"));
    ModeSettings::parlaModeEnabled.write(true);
    // Brings the Parla mode into the list after its setting was switched on; together with Email
    // that makes the two rows expected below.
    modes.reloadModes();
    ModesListView& page = open();
    // Gives the Email row for true and the other one for false. The second meaning holds only with
    // exactly two rows, which is asserted before the first use. The rows are looked up on each
    // call, so a list rebuilt in between does no harm.
    const auto row = [&page](bool email) -> QAbstractButton* {
        for (QAbstractButton* candidate : page.modeList()->rows()) {
            if ((candidate->accessibleName() == "Email") == email) {
                return candidate;
            }
        }
        return nullptr;
    };
    ASSERT_EQ(page.modeList()->rows().size(), 2);
    QTest::mouseClick(row(true), Qt::LeftButton);
    TestEnvironment::processEvents();
    EXPECT_NE(page.modeEditor(), nullptr);
    EXPECT_EQ(page.windowTitle(), "Email");
    page.select(std::nullopt);
    QTest::mouseClick(row(false), Qt::LeftButton);
    TestEnvironment::processEvents();
    EXPECT_NE(page.parlaModeEditor(), nullptr);
    // The two kinds of page exclude each other: with the Parla mode selected, the ordinary editor
    // is gone.
    EXPECT_EQ(page.modeEditor(), nullptr);
    EXPECT_EQ(page.selectedMode()->key, modes.parlaModeKey());
}

// One edit on the page and the check of its result. The check gets the mode loaded back from its
// file, not the page's copy. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores and has to be unique.
struct EditCase {
    const char* name;
    std::function<void(ModeEditView&)> act;
    std::function<bool(const Mode&)> inFile;
};

class ModeEditorEditsTest : public ModesListViewTest, public testing::WithParamInterface<EditCase> {};

TEST_P(ModeEditorEditsTest, EachEditReachesTheModeFileAndShowsSaved) {
    // The starting values give the cases something to change: "small" has an English twin, German
    // lets the language switch to English, and literal punctuation must be on for its row to be
    // shown and turned off.
    const Mode mode = storeMode(QStringLiteral("work"), [](Mode& m) {
        m.voiceModelID = QStringLiteral("small");
        m.language = QStringLiteral("de");
        m.literalPunctuation = true;
    });
    ModeEditView& page = editorOf(mode);
    EXPECT_FALSE(page.savedIndicator()->isShown()) << "opening the page saves nothing";
    GetParam().act(page);
    TestEnvironment::processEvents();
    EXPECT_TRUE(GetParam().inFile(stored(mode.key))) << stored(mode.key).toJson().dump(2);
    EXPECT_TRUE(page.savedIndicator()->isShown());
    EXPECT_TRUE(page.saveError()->isHidden());
}

// Each case runs in a fixture and folder of its own, so edits do not add up. The last argument
// names the runs after their case, such as
// Groups/ModeEditorEditsTest.EachEditReachesTheModeFileAndShowsSaved/Realtime.
INSTANTIATE_TEST_SUITE_P(
    Groups, ModeEditorEditsTest,
    testing::Values(
        EditCase{"SystemAudio", [](ModeEditView& p) { p.recordingOptions()->systemAudioSwitch()->click(); },
                 [](const Mode& m) { return m.useSystemAudio; }},
        EditCase{"Realtime", [](ModeEditView& p) { p.recordingOptions()->realtimeSwitch()->click(); },
                 [](const Mode& m) { return m.realtimeOutput; }},
        EditCase{"ApplicationContext",
                 [](ModeEditView& p) { p.recordingOptions()->applicationContextSwitch()->click(); },
                 [](const Mode& m) { return m.contextFromActiveApplication; }},
        EditCase{"LiteralPunctuationOff",
                 [](ModeEditView& p) { p.recordingOptions()->literalPunctuationSwitch()->click(); },
                 [](const Mode& m) { return !m.literalPunctuation; }},
        EditCase{"IdentifySpeakersChoosesTheStreamingModelOnceAllowed",
                 [](ModeEditView& p) {
                     // The mode's "small" does not serve for this, so the switch also changes the
                     // voice model. That model is a cloud one, and neither change counts until the
                     // question is answered.
                     p.recordingOptions()->identifySpeakersSwitch()->click();
                     answer(p, QStringLiteral("Use Cloud Model"));
                 },
                 [](const Mode& m) { return m.diarize && m.voiceModelID == "pv-deepgram-nova-2"; }},
        EditCase{"StreamingVoiceModelAfterTheQuestion",
                 [](ModeEditView& p) {
                     // The check also looks at the language: German has to survive the change of
                     // model.
                     choose(p.voiceModelSection()->modelPopUp(), QStringLiteral("pv-deepgram-nova-2"));
                     answer(p, QStringLiteral("Use Cloud Model"));
                 },
                 [](const Mode& m) { return m.voiceModelID == "pv-deepgram-nova-2" && m.language == "de"; }},
        EditCase{
            "EnglishSwapsForTheEnglishTwin",
            [](ModeEditView& p) { choose(p.voiceModelSection()->languagePopUp(), QStringLiteral("en")); },
            [](const Mode& m) { return m.language == "en" && m.voiceModelID == "small.en"; }},
        EditCase{"Translate", [](ModeEditView& p) { p.voiceModelSection()->translateSwitch()->click(); },
                 [](const Mode& m) { return m.translateToEnglish; }},
        EditCase{"Name",
                 [](ModeEditView& p) {
                     // Typing passes through an empty name and "D", both too short to be written,
                     // before "De", "Des" and "Desk" reach the file.
                     p.nameField()->clear();
                     QTest::keyClicks(p.nameField(), QStringLiteral("Desk"));
                 },
                 [](const Mode& m) { return m.name == "Desk"; }},
        EditCase{"EnableAIAfterTheQuestion",
                 [](ModeEditView& p) {
                     p.languageModelSection()->enableSwitch()->click();
                     answer(p, QStringLiteral("Use Cloud Model"));
                 },
                 [](const Mode& m) { return m.languageModelEnabled; }}),
    [](const testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

TEST_F(ModesListViewTest, DecliningACloudModelLeavesTheModeAsItWas) {
    const Mode mode = storeMode(QStringLiteral("work"));
    ModeEditView& page = editorOf(mode);
    choose(page.voiceModelSection()->modelPopUp(), QStringLiteral("pv-deepgram-nova-2"));
    answer(page, QStringLiteral("Cancel"));
    EXPECT_EQ(stored(mode.key).voiceModelID, mode.voiceModelID);
    EXPECT_EQ(page.mode().voiceModelID, mode.voiceModelID);
    // choose() has already moved the pop-up to the cloud model, so the page has to move it back by
    // itself after the refusal.
    EXPECT_NE(page.voiceModelSection()->modelPopUp()->currentData().toString(), "pv-deepgram-nova-2");
    EXPECT_FALSE(page.savedIndicator()->isShown());
}

TEST_F(ModesListViewTest, AShortNameIsShownButNotWritten) {
    const Mode mode = storeMode(QStringLiteral("work"));
    ModeEditView& page = editorOf(mode);
    // With the whole name selected, the first key replaces "Work" instead of adding to it.
    page.nameField()->selectAll();
    QTest::keyClicks(page.nameField(), QStringLiteral("D"));
    EXPECT_EQ(page.mode().name, "D");
    EXPECT_EQ(stored(mode.key).name, "Work");
    EXPECT_FALSE(page.savedIndicator()->isShown());
    // The second letter makes "De", which meets the two-character minimum, and is written at once
    // without leaving the field.
    QTest::keyClicks(page.nameField(), QStringLiteral("e"));
    EXPECT_EQ(stored(mode.key).name, "De");
}

TEST_F(ModesListViewTest, ANameIsCountedInCharactersAsAReaderCountsThemAndATooShortOneSaysSo) {
    const Mode mode = storeMode(QStringLiteral("work"));
    ModeEditView& page = editorOf(mode);
    EXPECT_TRUE(page.nameNote()->isHidden());
    page.nameField()->selectAll();
    // One character of four UTF-16 units: a thumb with its skin tone, typed as one key (QTest types
    // Latin letters only).
    QKeyEvent thumb(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("👍🏽"));
    QApplication::sendEvent(page.nameField(), &thumb);
    EXPECT_EQ(page.mode().name, "👍🏽");
    // Counted in UTF-16 units the thumb would be 4 long and pass the minimum of 2. Counted as one
    // character it falls short, so the file keeps its old name.
    EXPECT_EQ(stored(mode.key).name, "Work");
    EXPECT_FALSE(page.savedIndicator()->isShown()) << "no Saved for a name that was not written";
    EXPECT_FALSE(page.nameNote()->isHidden());
    EXPECT_TRUE(page.nameNote()->text().contains("at least 2 characters"))
        << page.nameNote()->text().toStdString();
    EXPECT_TRUE(page.nameNote()->text().contains("Work")) << "the name the mode keeps";
    QTest::keyClicks(page.nameField(), QStringLiteral("X"));
    // Now the name is two characters long, though five UTF-16 units (4 + 1), and the write, the
    // Saved mark and the hidden note all follow from that count.
    EXPECT_EQ(stored(mode.key).name, "👍🏽X");
    EXPECT_TRUE(page.savedIndicator()->isShown());
    EXPECT_TRUE(page.nameNote()->isHidden());
}

TEST_F(ModesListViewTest, TheBackButtonStaysAtTheLeadingEdgeInTheGroupsAndInThePromptEditor) {
    ModeEditView& page = editorOf(storeMode(QStringLiteral("work"), [](Mode& m) {
        m.languageModelEnabled = true;
        m.languageModelID = Model::pvGpt4oMini().id;
    }));
    TestEnvironment::processEvents();
    // Taken in the page's own coordinates, so the comparison holds even if the button has another
    // parent widget in the prompt editor.
    const QPoint inGroups = page.backButton()->mapTo(&page, QPoint());
    page.languageModelSection()->changePromptButton()->click();
    TestEnvironment::processEvents();
    ASSERT_TRUE(page.isShowingPromptEditor());
    EXPECT_EQ(page.backButton()->mapTo(&page, QPoint()), inGroups);
    // Equal positions alone would also pass for a button that sits at the far side in both views;
    // on a page 700 wide it must start left of 175.
    EXPECT_LT(inGroups.x(), page.width() / 4);
}

TEST_F(ModesListViewTest, AVoiceModelNotOnDiskIsShownSoWithItsDownloadInTheEditorAndTheList) {
    // Only the English twin is put on disk, so the mode opens without a note and the change to
    // German leads to a model that is missing.
    putOnDisk(models, Model::baseEn());
    const Mode mode = storeMode(QStringLiteral("work"), [](Mode& m) {
        m.voiceModelID = Model::baseEn().id;
        m.language = QStringLiteral("en");
    });
    ModeEditView& page = editorOf(mode);
    QComboBox* voice = page.voiceModelSection()->modelPopUp();
    EXPECT_EQ(voice->currentData().toString(), "base.en");
    EXPECT_TRUE(page.voiceModelSection()->missingModelNote()->isHidden());

    // German takes the multilingual twin, which is not on disk.
    choose(page.voiceModelSection()->languagePopUp(), QStringLiteral("de"));
    // The twin is chosen by language whether or not it is downloaded: "base.en" turns into "base",
    // and the file records it right away.
    EXPECT_EQ(stored(mode.key).voiceModelID, "base");
    EXPECT_EQ(voice->currentData().toString(), "base");
    EXPECT_EQ(voice->currentText(), Model::base().displayName() + ", not downloaded");
    ModelDownloadNote* note = page.voiceModelSection()->missingModelNote();
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text()->text().contains("not downloaded")) << note->text()->text().toStdString();
    note->downloadButton()->click();
    // Exactly one entry also shows that choosing the language did not start a download prompt by
    // itself.
    EXPECT_EQ(downloadsShown, QStringList{"base"}) << "the model's download prompt";

    page.backButton()->click();
    TestEnvironment::processEvents();
    // Collects the labels anew on each call, as the rows may be rebuilt after a download. It reads
    // the full text because an elided label may show a shortened one. The contains() checks on the
    // result compare whole entries, not parts of them.
    const auto subtitles = [&] {
        QStringList all;
        for (QAbstractButton* row : tab->modeList()->rows()) {
            for (ElidedLabel* label : row->findChildren<ElidedLabel*>()) {
                all << label->fullText();
            }
        }
        return all;
    };
    EXPECT_TRUE(subtitles().contains(Model::base().displayName() + ", not downloaded - German"))
        << subtitles().join('|').toStdString();
    // The list is already on show here, so it has to update from the manager's refresh without
    // being opened again.
    putOnDisk(models, Model::base());
    TestEnvironment::processEvents();
    EXPECT_TRUE(subtitles().contains(Model::base().displayName() + " - German"))
        << "the list follows the download: " << subtitles().join('|').toStdString();
}

TEST_F(ModesListViewTest, AFailedWriteShowsItsReasonAndNotSaved) {
    const Mode mode = storeMode(QStringLiteral("work"));
    ModeEditView& page = editorOf(mode);
    // The mode's file cannot be replaced: a folder stands in its place.
    const QString file = *modes.modeFileURL(mode.key);
    // A folder at the file's path cannot be replaced by a file, so the save fails while the modes
    // folder itself stays usable.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    page.recordingOptions()->realtimeSwitch()->click();
    // Checked without running the event loop, so the failure has to be shown by the time the click
    // returns.
    EXPECT_FALSE(page.savedIndicator()->isShown());
    EXPECT_FALSE(page.saveError()->isHidden());
    EXPECT_TRUE(page.saveError()->text().startsWith("Not saved: ")) << page.saveError()->text().toStdString();
    EXPECT_TRUE(page.mode().realtimeOutput) << "the change stays on the page";
}

TEST_F(ModesListViewTest, TheLiteralPunctuationRowIsShownOnlyWhileItIsOn) {
    ModeEditView& on =
        editorOf(storeMode(QStringLiteral("old"), [](Mode& m) { m.literalPunctuation = true; }));
    EXPECT_TRUE(on.recordingOptions()->isShowingLiteralPunctuation());
    on.recordingOptions()->literalPunctuationSwitch()->click();
    // Once switched off, the row disappears along with its switch, so the option cannot be turned
    // on again from this page.
    EXPECT_FALSE(on.recordingOptions()->isShowingLiteralPunctuation());
    // A new tab takes the place of the old one here, so the first editor must not be used from
    // this line on.
    ModeEditView& off = editorOf(storeMode(QStringLiteral("new")));
    EXPECT_FALSE(off.recordingOptions()->isShowingLiteralPunctuation());
}

TEST_F(ModesListViewTest, TranslateIsDimmedWhileTheLanguageIsEnglish) {
    ModeEditView& page = editorOf(storeMode(QStringLiteral("work"), [](Mode& m) {
        m.language = QStringLiteral("en");
        m.translateToEnglish = true;
    }));
    EXPECT_FALSE(page.voiceModelSection()->translateSwitch()->isEnabled());
    // Dimming leaves the stored choice alone: the switch stays checked, and another language makes
    // it usable again with its earlier value.
    EXPECT_TRUE(page.voiceModelSection()->translateSwitch()->isChecked());
    EXPECT_TRUE(stored(QStringLiteral("work")).translateToEnglish) << "opening changes nothing";
    choose(page.voiceModelSection()->languagePopUp(), QStringLiteral("fr"));
    EXPECT_TRUE(page.voiceModelSection()->translateSwitch()->isEnabled());
}

TEST_F(ModesListViewTest, TheDangerZoneDeletesAfterConfirmationAndOnlyWithTwoModes) {
    const Mode only = storeMode(QStringLiteral("work"));
    // With a single mode stored, the delete group is hidden, so the last mode cannot be removed
    // from its page.
    EXPECT_TRUE(editorOf(only).dangerZone()->isHidden());

    const Mode other = storeMode(QStringLiteral("email"));
    // The editor is opened after the second mode was saved, which is what brings the delete group
    // into view.
    ModeEditView& page = editorOf(other);
    ASSERT_FALSE(page.dangerZone()->isHidden());
    // Returns with the question still open, so the text can be read and a button pressed
    // afterwards.
    page.askToDelete();
    EXPECT_EQ(page.openAlert()->text(), "This will permanently delete the Email mode");
    answer(page, QStringLiteral("Cancel"));
    EXPECT_TRUE(fileExists(other.key));

    page.askToDelete();
    answer(page, QStringLiteral("Delete"));
    EXPECT_FALSE(fileExists(other.key));
    // Goes through the tab from here on, because deleting the mode closes its editor and the page
    // reference may no longer be valid.
    EXPECT_FALSE(tab->selectedMode());
    EXPECT_EQ(tab->windowTitle(), "Modes");
    QStringList listed;
    for (QAbstractButton* row : tab->modeList()->rows()) {
        listed << row->accessibleName();
    }
    EXPECT_EQ(listed, QStringList{"Work"});
}

TEST_F(ModesListViewTest, BackLeavesThePromptEditorFirstThenThePage) {
    // The language model is on so that the button leading to the prompt editor can be used.
    ModeEditView& page = editorOf(storeMode(QStringLiteral("work"), [](Mode& m) {
        m.languageModelEnabled = true;
        m.languageModelID = Model::pvGpt4oMini().id;
    }));
    page.languageModelSection()->changePromptButton()->click();
    EXPECT_TRUE(page.isShowingPromptEditor());
    // One button serves both levels: the first press only closes the prompt editor and keeps the
    // mode selected, the second clears the selection and returns to the list.
    page.backButton()->click();
    EXPECT_FALSE(page.isShowingPromptEditor());
    EXPECT_TRUE(tab->selectedMode());
    page.backButton()->click();
    TestEnvironment::processEvents();
    EXPECT_FALSE(tab->selectedMode());
}

TEST_F(ModesListViewTest, TheModelLinksSwitchTheWindowToTheModelLibrary) {
    ModeEditView& page = editorOf(storeMode(QStringLiteral("work")));
    // The argument picks the half of the library to show: false for language models, true for
    // voice models. The tab changes in both cases.
    page.goToModelsTab(false);
    EXPECT_EQ(selection.selectedTabID(), "models");
    EXPECT_FALSE(selection.showVoiceModels());
    page.goToModelsTab(true);
    EXPECT_TRUE(selection.showVoiceModels());
    // Following a link is not an edit, so the file and the page must still agree in full.
    EXPECT_EQ(stored(QStringLiteral("work")).toJson(), page.mode().toJson());
}

TEST_F(ModesListViewTest, TheListMarksOnlyTheActiveModeAndShowsModelAndLanguage) {
    storeMode(QStringLiteral("email"), [](Mode& m) {
        m.voiceModelID = QStringLiteral("small.en");
        m.language = QStringLiteral("en");
    });
    // No model has this id, so the row has no model name to show.
    storeMode(QStringLiteral("work"), [](Mode& m) { m.voiceModelID = QStringLiteral("gone"); });
    // Written before the tab is opened, so the list marks the right row when it is first built.
    ModeSettings::activeModeKey.write(QStringLiteral("work"));
    ModesListView& page = open();
    const QList<QAbstractButton*> rows = page.modeList()->rows();
    ASSERT_EQ(rows.size(), 2);
    // Returns one string per label. contains() on such a list looks for an entry equal to the
    // whole text, so the subtitles below are compared in full.
    const auto texts = [](QWidget* row) {
        QStringList all;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            all << label->text();
        }
        return all;
    };
    EXPECT_TRUE(texts(rows[0]).contains("Standard (English), not downloaded - English"))
        << texts(rows[0]).join('|').toStdString();
    EXPECT_FALSE(texts(rows[0]).contains("ACTIVE"));
    // With the unknown model's name empty, the entire subtitle is " - English": only the separator
    // and the language, which this mode has by default.
    EXPECT_TRUE(texts(rows[1]).contains(" - English")) << texts(rows[1]).join('|').toStdString();
    EXPECT_TRUE(texts(rows[1]).contains("ACTIVE"));
}

} // namespace
