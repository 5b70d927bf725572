// What the pages change reaches the dictation: a replacement created, edited and deleted on the
// replacements page changes the next dictation's text, and a word added on the vocabulary page
// is among the hints the recognition gets.

#include "App/WhisperState.h"
#include "Models/Model.h"
#include "Views/Kit/KeyHintButton.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/SymbolButton.h"
#include "Views/Settings/ReplacementSheet.h"
#include "Views/Settings/ReplacementsView.h"
#include "Views/Settings/VocabularyView.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Uses the settings pages through mouse and key events and checks the result on the dictation
// side. Both pages are built on the rig's settings manager, so a saved change has to travel from
// the page through that store to the dictation. The speech client is a fake that gives the same
// sentence for a recording, which leaves the replacements as the reason for a different text. The
// vocabulary has no effect on that fixed sentence, so it is checked in the transcription prompt
// instead.
class SettingsDictationTest : public testing::Test {
protected:
    SettingsDictationTest() {
        Mode mode;
        mode.voiceModelID = Model::pvDeepgramNova2().id;
        rig.modeManager->setMode(mode);
        // The key lookup must succeed although the client is a fake, so it answers with a fixed
        // string.
        rig.whisperState->setCloudSpeechClients(
            CloudSpeechClients{std::make_shared<FakePrerecordedSpeechClient>(
                                   Transcript{QStringLiteral("meet me at the cafe"), {}}),
                               nullptr, [] { return Result<QString, QString>(QStringLiteral("key")); }});
    }

    // Returns what the dictation saved, not what a page shows. A failed recording gives a marker
    // text and an unreadable result.txt an empty string, so either one fails the caller's
    // comparison.
    QString dictate() {
        if (!rig.recordAndStop(SpeechSamples::tone(0.3, 440.0, 0.3f))) {
            return QStringLiteral("(no dictation)");
        }
        QFile result(QDir(rig.lastSavedFolder()).filePath(QStringLiteral("result.txt")));
        return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString();
    }

    // Select all and Delete clear the old content first; without them, editing "café" to "coffee
    // shop" would add to the old text.
    static void type(ResizingTextView* field, const QString& text) {
        field->editor()->setFocus();
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Delete);
        // The character travels as the event's text, so a letter such as é needs no key code.
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, field->editor(), Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }

    DictationRig rig;
};

TEST_F(SettingsDictationTest, AReplacementMadeEditedAndDeletedOnThePageChangesTheNextText) {
    ReplacementsView page(*rig.settingsManager);
    page.resize(720, 600);
    page.show();
    EXPECT_EQ(dictate(), QStringLiteral("meet me at the cafe"));

    QTest::mouseClick(page.createButton(), Qt::LeftButton);
    type(page.sheet()->originalField(), QStringLiteral("cafe"));
    type(page.sheet()->replacementField(), QStringLiteral("café"));
    QTest::mouseClick(page.sheet()->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(dictate(), QStringLiteral("meet me at the café"));

    // Cancel comes after the save here, and the single row expected next shows that it does not
    // undo the replacement.
    QTest::mouseClick(page.sheet()->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(page.rows().size(), 1);
    QTest::mouseClick(page.rows().first(), Qt::LeftButton);
    // The original field is left alone: the sheet opened from the row must already hold "cafe" for
    // the next text to change.
    type(page.sheet()->replacementField(), QStringLiteral("coffee shop"));
    QTest::mouseClick(page.sheet()->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(dictate(), QStringLiteral("meet me at the coffee shop"));

    TestEnvironment::processEvents();
    QTest::mouseClick(page.rows().first(), Qt::LeftButton);
    QTest::mouseClick(page.sheet()->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(dictate(), QStringLiteral("meet me at the cafe"));
}

TEST_F(SettingsDictationTest, AWordAddedOnTheVocabularyPageIsARecognitionHint) {
    VocabularyView page(*rig.settingsManager);
    page.show();
    page.wordField()->setFocus();
    QTest::keyClicks(page.wordField(), QStringLiteral("Kubernetes"));
    QTest::keyClick(page.wordField(), Qt::Key_Return);
    QStringList hints;
    // The lambda fills hints by reference from the background, so the list is read only after this
    // call has reported success.
    ASSERT_TRUE(rig.runInBackground([&] { hints = rig.whisperState->buildTranscriptionPrompt(); }));
    EXPECT_TRUE(hints.contains(QStringLiteral("Kubernetes"))) << hints.join(u',').toStdString();
}

} // namespace
