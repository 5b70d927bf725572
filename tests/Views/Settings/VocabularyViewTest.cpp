// The vocabulary page driven as a user would: words added as typed, deleted with every equal
// copy, each change in settings.json, and a failed write that keeps the typed word.

#include "Views/Settings/VocabularyView.h"

#include "Core/SettingsManager.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Adds and deletes words through the page's own controls and compares three views of the result:
// the words shown, the store's active settings and the file on disk. The page and the tests share
// one settings manager, so a test can also change the store directly and see the page follow.
// After such a change the event loop has to run before the page's buttons are used.
class VocabularyViewTest : public testing::Test {
protected:
    void SetUp() override { page.show(); }

    SettingsManager& store() { return settings.rig.delegate->settingsManager(); }

    // Reads the file and not the store, so it proves that a change was written. A file that cannot
    // be opened gives an empty list; one that opens must hold an object with a "vocabulary" list
    // of strings.
    QStringList inFile() {
        QFile file(*store().settingsFileURL());
        QStringList words;
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
            for (const auto& word : json["vocabulary"]) {
                words << QString::fromStdString(word.get<std::string>());
            }
        }
        return words;
    }

    // Does not clear the field first: each call counts on the previous save having emptied it, or
    // the new word would be joined to the old one.
    void add(const QString& word, bool byReturn) {
        page.wordField()->setFocus();
        for (const QChar character : word) {
            QTest::sendKeyEvent(QTest::Click, page.wordField(), Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
        if (byReturn) {
            QTest::keyClick(page.wordField(), Qt::Key_Return);
        } else {
            QTest::mouseClick(page.addButton(), Qt::LeftButton);
        }
    }

    SettingsWindowRig settings;
    // Built on the settings manager that the rig above owns, so it must be declared after the rig
    // and destroyed before it.
    VocabularyView page{settings.rig.delegate->settingsManager()};
};

TEST_F(VocabularyViewTest, WordsAreAddedAsTypedAndTheFieldEmptiesAfterASave) {
    EXPECT_EQ(page.shownWords(), QStringList{QStringLiteral("parlavinetto")}) << "the first launch's word";
    EXPECT_FALSE(page.addButton()->isEnabled());
    // Return is tried as well as the disabled button, because it is a second way to add and needs
    // its own guard against an empty field.
    QTest::keyClick(page.wordField(), Qt::Key_Return);
    EXPECT_EQ(inFile(), QStringList{QStringLiteral("parlavinetto")}) << "an empty field adds nothing";

    add(QStringLiteral(" Anaïs "), true);
    // Three spaces count as a word: only a field with no characters at all is refused, and nothing
    // is trimmed.
    add(QStringLiteral("   "), false);
    add(QStringLiteral("GPU"), false);
    add(QStringLiteral("GPU"), true);
    const QStringList expected{"parlavinetto", " Anaïs ", "   ", "GPU", "GPU"};
    EXPECT_EQ(inFile(), expected) << "spaces kept, duplicates allowed, in order";
    EXPECT_EQ(page.shownWords(), expected);
    EXPECT_TRUE(page.wordField()->text().isEmpty());
    EXPECT_FALSE(page.addButton()->isEnabled());
}

TEST_F(VocabularyViewTest, DeletingAWordRemovesEveryEqualCopyAndOnlyThose) {
    Settings stored = store().activeSettings();
    stored.vocabulary = {QStringLiteral("Café"), QStringLiteral("cafe"), QStringLiteral("Cafe\u0301"),
                         QStringLiteral("CAFÉ")};
    ASSERT_TRUE(store().saveSettings(stored).ok());
    // The store was changed from outside the page, so the page gets a chance to show the four
    // words before a delete button is looked up by index.
    TestEnvironment::processEvents();
    // Index 0 is "Café" with a single é character. Index 2 spells it as e plus a combining accent
    // and goes with it, which leaves indexes 1 and 3.
    QTest::mouseClick(page.deleteButton(0), Qt::LeftButton);
    TestEnvironment::processEvents();
    EXPECT_EQ(inFile(), (QStringList{QStringLiteral("cafe"), QStringLiteral("CAFÉ")}))
        << "the decomposed spelling is the same word; other cases are not";
    EXPECT_EQ(page.shownWords(), inFile());
}

TEST_F(VocabularyViewTest, AFailedWriteKeepsTheWordTypedAndTheListAsSaved) {
    const QString file = *store().settingsFileURL();
    QFile::remove(file);
    // A directory at the file's own path makes the write fail for any user, while removed
    // permissions would not stop root.
    QDir().mkpath(file);
    add(QStringLiteral("Kubernetes"), true);
    EXPECT_EQ(page.wordField()->text(), QStringLiteral("Kubernetes"));
    EXPECT_TRUE(page.error().startsWith(QStringLiteral("The vocabulary could not be saved: ")))
        << page.error().toStdString();
    // The word must not stay in memory either: the active settings change only when the file was
    // written.
    EXPECT_EQ(store().activeSettings().vocabulary, QStringList{QStringLiteral("parlavinetto")});
    EXPECT_EQ(page.shownWords(), QStringList{QStringLiteral("parlavinetto")});

    QDir(file).removeRecursively();
    // The word is not typed again: the click saves what the failed attempt left in the field, and
    // success also clears the error.
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_TRUE(page.error().isEmpty());
    EXPECT_EQ(inFile(), (QStringList{QStringLiteral("parlavinetto"), QStringLiteral("Kubernetes")}));
}

} // namespace
