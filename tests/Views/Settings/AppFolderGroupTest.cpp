// Moving the application folder from the configuration page: the chooser, the confirmation, the
// move itself through the application (refused while a dictation runs, safe when the copy
// fails), and the outcome shown under the row.

#include "Views/Settings/AppFolderGroup.h"

#include "App/AppFolderRelocation.h"
#include "Core/AppFolders.h"
#include "Core/SettingsManager.h"
#include "Views/Kit/FolderSelectionView.h"
#include "Views/Settings/ConfigurationView.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TestFiles::readFile;

// Builds a configuration page over the application's real managers, with a chooser that returns a
// prepared folder, and drives the folder row by mouse clicks.
class AppFolderGroupTest : public testing::Test {
protected:
    void SetUp() override {
        // The advanced setting and the chosen folder are in place before the page is built from
        // the context.
        ConfigurationModel::showAdvancedFeatures.write(true);
        QDir().mkpath(target);
        settings.chosenFolder = target;
        Settings words = settings.rig.delegate->settingsManager().activeSettings();
        // This word marks the settings file: finding "kept" in it later shows that the contents
        // came along, or stayed, and not merely that a file exists.
        words.vocabulary = {QStringLiteral("kept")};
        ASSERT_TRUE(settings.rig.delegate->settingsManager().saveSettings(words).ok());
        page = std::make_unique<ConfigurationView>(settings.context());
        page->show();
        group = page->appFolderGroup();
    }

    // Chooses the folder and answers the confirmation with the button named so.
    void chooseAndAnswer(const QString& answer) {
        // The click leaves the confirmation open and returns, so the box can be fetched and
        // answered in the next steps. A missing box ends this helper alone; the calling test runs
        // on.
        QTest::mouseClick(group->folderSelection(), Qt::LeftButton);
        QMessageBox* confirmation = group->confirmation();
        ASSERT_NE(confirmation, nullptr);
        for (QAbstractButton* button : confirmation->buttons()) {
            // Button texts may hold an "&" that marks the shortcut key. It is removed from a copy
            // of the text, so the button itself does not change.
            if (button->text().remove(u'&') == answer) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no button " << answer.toStdString();
    }

    QString settingsFileUnder(const QString& parent) const {
        return parent + QStringLiteral("/parlavinetto/settings/settings.json");
    }

    // The page is declared after the rig and is therefore destroyed before it. The group pointer
    // is borrowed from the page and must be fetched again whenever the page is replaced.
    SettingsWindowRig settings;
    QString target = TestEnvironment::home() + QStringLiteral("/My Dictations");
    std::unique_ptr<ConfigurationView> page;
    AppFolderGroup* group = nullptr;
};

TEST_F(AppFolderGroupTest, AConfirmedMoveTakesTheFolderThereAndSaysSo) {
    // The path is read before the move because appFolderPath follows the stored location;
    // afterwards it could not tell where the folder used to be.
    const QString before = appFolderPath();
    EXPECT_EQ(group->shownPath(), before);
    QTest::mouseClick(group->folderSelection(), Qt::LeftButton);
    EXPECT_EQ(settings.chooserTitles, QStringList{QStringLiteral("Select a Folder")});
    ASSERT_NE(group->confirmation(), nullptr);
    EXPECT_EQ(group->confirmation()->windowTitle(), QStringLiteral("Move parlavinetto folder"));
    EXPECT_EQ(group->confirmation()->text(),
              QStringLiteral("Are you sure you would like to change the parlavinetto folder location to ") +
                  target + u'?');
    // The first box is closed without an answer, and the helper then goes through the chooser
    // again for a new one.
    group->confirmation()->close();

    chooseAndAnswer(QStringLiteral("Confirm"));
    // What is stored is the chosen parent folder. The shown path adds the application's own folder
    // name to it.
    EXPECT_EQ(AppFolderKeys::appFolderDirectory.read(), target) << "stored as the path, not a URL";
    EXPECT_TRUE(readFile(settingsFileUnder(target)).contains("kept"));
    EXPECT_FALSE(QFileInfo::exists(before));
    EXPECT_EQ(group->shownPath(), target + QStringLiteral("/parlavinetto"));
    EXPECT_EQ(group->outcome(),
              QStringLiteral("The parlavinetto folder is now ") + target + QStringLiteral("/parlavinetto."));
}

// A long path in the outcome wraps inside the page: every control stays in the window.
TEST_F(AppFolderGroupTest, TheOutcomeOfAMoveToALongPathKeepsThePageInsideItsWindow) {
    // Two names of 90 letters make a long path without spaces, which is hard to wrap, while each
    // name stays within the usual limit of 255 bytes.
    const QString longTarget = TestEnvironment::home() + u'/' + QString(90, u'd') + u'/' + QString(90, u'e');
    // SetUp creates just the default target, so this folder has to be made before it can be
    // chosen.
    ASSERT_TRUE(QDir().mkpath(longTarget));
    settings.chosenFolder = longTarget;
    page->resize(700, 600);
    chooseAndAnswer(QStringLiteral("Confirm"));
    ASSERT_EQ(group->outcome(), QStringLiteral("The parlavinetto folder is now ") + longTarget +
                                    QStringLiteral("/parlavinetto."));
    // Lets pending layout events run, so that the sizes measured below include the new outcome
    // text.
    QApplication::processEvents();

    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QWidget* viewport = scroll->viewport();
    EXPECT_LE(scroll->widget()->width(), viewport->width()) << "the page is no wider than its window";
    int controls = 0;
    for (const QWidget* control : page->findChildren<QAbstractButton*>()) {
        // Buttons hidden within the page are left out, as their geometry says nothing about what
        // the user sees.
        if (!control->isVisibleTo(page.get())) {
            continue;
        }
        ++controls;
        // Positions are translated to the viewport, because a button's own coordinates are
        // relative to its parent and could not be compared with the viewport's width.
        const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
        EXPECT_LE(shown.right(), viewport->width()) << control->accessibleName().toStdString();
    }
    // Without this count the loop would also pass if it had found no visible button at all.
    EXPECT_GT(controls, 10);
    const auto labels = group->findChildren<QLabel*>();
    // The label is found by its text, so the width and height checked next belong to the outcome
    // and not to another label in the group.
    const auto outcome = std::find_if(labels.begin(), labels.end(),
                                      [&](const QLabel* label) { return label->text() == group->outcome(); });
    ASSERT_NE(outcome, labels.end());
    EXPECT_LE((*outcome)->width(), viewport->width());
    EXPECT_GE((*outcome)->height(), 2 * (*outcome)->fontMetrics().height()) << "the whole text, wrapped";
}

TEST_F(AppFolderGroupTest, CancellingTheChooserOrTheConfirmationMovesNothing) {
    const QString before = appFolderPath();
    // An empty choice stands for a cancelled chooser, and the flow must stop there, before a
    // confirmation appears.
    settings.chosenFolder.reset();
    QTest::mouseClick(group->folderSelection(), Qt::LeftButton);
    EXPECT_EQ(group->confirmation(), nullptr);
    settings.chosenFolder = target;
    chooseAndAnswer(QStringLiteral("Cancel"));
    // Not stored is stricter than unchanged: cancelling must not write even the present location.
    EXPECT_FALSE(AppFolderKeys::appFolderDirectory.isStored());
    EXPECT_TRUE(QFileInfo(before + QStringLiteral("/settings/settings.json")).isFile());
    EXPECT_TRUE(group->outcome().isEmpty());
}

TEST_F(AppFolderGroupTest, ARefusedOrFailedMoveLeavesTheFolderWholeAndSaysWhy) {
    const QString before = appFolderPath();
    struct Case {
        const char* what;
        std::function<Result<void, QString>(const QString&)> move;
        const char* reason;
    };
    AppDelegate& delegate = *settings.rig.delegate;
    // Both sets use the same real managers and differ in the first entry, which answers whether a
    // dictation is running.
    const AppFolderStores refusing{[] { return true; }, delegate.settingsManager(), delegate.modeManager(),
                                   delegate.historyManager(), delegate.modelManager()};
    const AppFolderStores idle{[] { return false; }, delegate.settingsManager(), delegate.modeManager(),
                               delegate.historyManager(), delegate.modelManager()};
    // As across file systems, with a copy that fails half way.
    FolderMoveSteps failingCopy = FolderMoveSteps::fileSystem();
    // The real rename is saved before the member is replaced, so the new function can pass other
    // calls on to it. Moving the folder away from its old place reports a cross-device error,
    // which leads to the copy step.
    const auto realRename = failingCopy.rename;
    failingCopy.rename = [realRename, before](const QString& from, const QString& to) {
        return from == before ? std::make_error_code(std::errc::cross_device_link) : realRename(from, to);
    };
    // The copy leaves a settings folder behind before it reports a full disk, so there is
    // something half done to clean up.
    failingCopy.copy = [](const QString&, const QString& to) {
        QDir().mkpath(to + QStringLiteral("/settings"));
        return std::make_error_code(std::errc::no_space_on_device);
    };
    // The reasons are compared as beginnings of the outcome, since the copy failure goes on with
    // an error text that is not fixed here. The functions hold the stores and steps by reference,
    // which works because those live until the test ends.
    const Case cases[] = {
        {"a dictation runs", [&](const QString& path) { return relocateAppFolder(path, refusing); },
         "The folder was not moved: a dictation is running."},
        {"the copy fails", [&](const QString& path) { return relocateAppFolder(path, idle, failingCopy); },
         "The folder was not moved: the copy failed: "},
        {"the new place cannot be stored",
         [&](const QString& path) {
             Result<void, QString> moved;
             // Defaults are unwritable only during the move, so the files can be moved but the new
             // location cannot be recorded. The folder must then be back at its old place, as the
             // checks in the loop below require.
             TestEnvironment::withUnwritableDefaults([&] {
                 moved = relocateAppFolder(path, idle);
                 EXPECT_FALSE(AppFolderKeys::appFolderDirectory.isStored());
             });
             return moved;
         },
         "The folder was not moved: the new location of the app folder could not be saved."},
    };
    for (const Case& c : cases) {
        // The move function is set before the context is taken for a new page. Replacing the page
        // destroys the old one, so the group is fetched again before use.
        settings.moveAppFolder = c.move;
        page = std::make_unique<ConfigurationView>(settings.context());
        page->show();
        group = page->appFolderGroup();
        chooseAndAnswer(QStringLiteral("Confirm"));
        EXPECT_TRUE(group->outcome().startsWith(QString::fromUtf8(c.reason)))
            << c.what << ": " << group->outcome().toStdString();
        EXPECT_FALSE(AppFolderKeys::appFolderDirectory.isStored()) << c.what;
        EXPECT_TRUE(readFile(before + QStringLiteral("/settings/settings.json")).contains("kept")) << c.what;
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/parlavinetto"))) << c.what;
        // Hidden entries are listed too, so a temporary folder with a leading dot would also be
        // noticed. An empty target also lets the next case start from the same state.
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList())
            << c.what << ": no half copy is left";
        EXPECT_EQ(group->shownPath(), before);
    }
}

} // namespace
