// The settings window: its sidebar, each tab with its title and page, the history row, switching
// from outside, and the window made once and kept with its tab.

#include "Views/Settings/SettingsWindow.h"

#include "Views/ApplicationWindows.h"
#include "Views/Kit/SettingsLabel.h"
#include "Views/ModelLibrary/ModelsView.h"
#include "Views/Settings/AboutView.h"
#include "Views/Settings/AudioView.h"
#include "Views/Settings/ConfigurationView.h"
#include "Views/Settings/ReplacementsView.h"
#include "Views/Settings/VocabularyView.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks that the sidebar, title and page of the settings window follow one selected tab. The
// selection is changed by sidebar clicks, by an accessibility action and by setting the tab id
// directly, and the result is read back from the view. The history row is the exception, as it
// opens something else and leaves the selection alone. The last test goes through the
// application's window holder, to see that closing and opening again keeps the same window object.
class SettingsWindowTest : public testing::Test {
protected:
    SettingsWindowRig settings;
    // Declared after settings because it is built from that rig's context; members are destroyed
    // in reverse order, so the window goes first.
    SettingsWindow window{settings.context()};
};

TEST_F(SettingsWindowTest, TheSidebarListsTheTabsInOrderAndStartsOnModes) {
    QStringList names;
    for (const SettingsLabel* row : window.view()->sidebarRows()) {
        // The arrow is added only for rows that open a window, so one list comparison checks
        // names, order and that flag together.
        names << row->text() + (row->opensWindow() ? QStringLiteral(" ↗") : QString());
    }
    EXPECT_EQ(names, (QStringList{"Modes", "AI Models", "Text Replacements", "Vocabulary", "Configuration",
                                  "Audio", "Recording History ↗", "About"}));
    EXPECT_EQ(window.view()->title(), QStringLiteral("Modes"));
    EXPECT_TRUE(window.view()->sidebarRow(QStringLiteral("modes"))->isChecked());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Settings"));
}

TEST_F(SettingsWindowTest, EachTabOpensWithItsTitleAndPage) {
    struct Case {
        const char* id;
        const char* title;
        // A page pointer turns into true or false here: qobject_cast gives null for a page of
        // another class, and null reads as false.
        std::function<bool(QWidget*)> isPage;
    };
    // "modes" stands last because the window starts there; coming after "about", its click has to
    // make a real switch. The About page is searched for a child, since the AboutView need not be
    // the page widget itself.
    const Case cases[] = {
        {"models", "Voice models", [](QWidget* page) { return qobject_cast<ModelsView*>(page); }},
        {"replacements", "Text Replacements",
         [](QWidget* page) { return qobject_cast<ReplacementsView*>(page); }},
        {"vocabulary", "Vocabulary", [](QWidget* page) { return qobject_cast<VocabularyView*>(page); }},
        {"configuration", "Configuration",
         [](QWidget* page) { return qobject_cast<ConfigurationView*>(page); }},
        {"audio", "Audio", [](QWidget* page) { return qobject_cast<AudioView*>(page); }},
        {"about", "About", [](QWidget* page) { return page->findChild<AboutView*>() != nullptr; }},
        {"modes", "Modes", [](QWidget* page) { return page != nullptr; }},
    };
    window.present();
    for (const Case& c : cases) {
        QTest::mouseClick(window.view()->sidebarRow(QString::fromUtf8(c.id)), Qt::LeftButton);
        EXPECT_EQ(window.view()->title(), QString::fromUtf8(c.title)) << c.id;
        EXPECT_EQ(window.view()->selection().selectedTabID(), QString::fromUtf8(c.id));
        EXPECT_TRUE(c.isPage(window.view()->page())) << c.id;
        EXPECT_TRUE(window.view()->sidebarRow(QString::fromUtf8(c.id))->isChecked()) << c.id;
    }
}

TEST_F(SettingsWindowTest, AScreenReaderSwitchesTheTabAsAClickDoes) {
    // Both the interface and its action part can be null, so each is asserted before it is used.
    QAccessibleInterface* row =
        QAccessible::queryAccessibleInterface(window.view()->sidebarRow("vocabulary"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Vocabulary"));
    // No mouse event is involved, so the changed title shows that the toggle action alone reaches
    // the selection.
    row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(window.view()->title(), QStringLiteral("Vocabulary"));
}

TEST_F(SettingsWindowTest, RecordingHistoryOpensItsWindowAndLeavesTheSelection) {
    window.view()->selection().setSelectedTabID(QStringLiteral("audio"));
    // Kept to compare by address afterwards: the same pointer means the page was neither switched
    // nor built again.
    QWidget* page = window.view()->page();
    window.present();
    QTest::mouseClick(window.view()->sidebarRow(QStringLiteral("history")), Qt::LeftButton);
    EXPECT_EQ(settings.historyOpenings, 1);
    EXPECT_EQ(window.view()->title(), QStringLiteral("Audio"));
    EXPECT_EQ(window.view()->page(), page);
    // Audio is still the selected tab, so a checked history row would show two selections at once.
    EXPECT_FALSE(window.view()->sidebarRow(QStringLiteral("history"))->isChecked());
}

TEST_F(SettingsWindowTest, AnotherPageSwitchesTheWindowAndAnUnknownIdReadsAsModes) {
    window.view()->selection().setSelectedTabID(QStringLiteral("models"));
    // The models tab has two faces under one id: this flag changes the title from "Voice models"
    // to "Language models", while the sidebar row stays checked.
    window.view()->selection().setShowVoiceModels(false);
    EXPECT_EQ(window.view()->title(), QStringLiteral("Language models"));
    EXPECT_TRUE(window.view()->sidebarRow(QStringLiteral("models"))->isChecked());
    EXPECT_FALSE(window.view()->selection().showVoiceModels());

    // "history" has a sidebar row but no page of its own, so as a selected id it falls back to
    // Modes.
    window.view()->selection().setSelectedTabID(QStringLiteral("history"));
    EXPECT_EQ(window.view()->title(), QStringLiteral("Modes"));
}

TEST_F(SettingsWindowTest, TheWindowFitsItsScreen) {
    window.present();
    const QRect available = window.screen()->availableGeometry();
    // The frame's height is compared because it includes the window's decorations. The width has
    // only an upper limit, as a small screen may make the window narrower than wanted.
    EXPECT_LE(window.frameGeometry().height(), available.height());
    EXPECT_LE(window.width(), SettingsWindow::wantedSize.width());
    EXPECT_TRUE(available.contains(window.geometry().topLeft()));
}

TEST(SettingsViewTab, IdentityIsTheIdButEqualityIsEveryField) {
    // Only the name differs, so both tabs hash alike and still compare unequal. That keeps the
    // rule for hashed containers: equal values must share a hash, while unequal ones may collide.
    SettingsViewTab renamed = SettingsViewTab::audio();
    renamed.name = QStringLiteral("Sound");
    EXPECT_EQ(qHash(renamed), qHash(SettingsViewTab::audio()));
    EXPECT_NE(renamed, SettingsViewTab::audio());
    for (const SettingsViewTab& tab : SettingsViewTab::pageTabs()) {
        EXPECT_EQ(tab.color, QColor(Qt::black)) << tab.id.toStdString();
    }
}

TEST(ApplicationSettingsWindow, MadeOnceHiddenOnCloseAndShownWithItsTab) {
    SettingsWindowRig settings;
    ApplicationWindows windows(*settings.rig.delegate, settings.context().desktop);
    windows.openSettingsWindow();
    SettingsWindow* window = windows.settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // A tab other than the starting one is chosen before closing, since a newly made window would
    // show Modes and give itself away.
    window->view()->selection().setSelectedTabID(QStringLiteral("audio"));
    window->close();
    // Using the pointer after close() relies on closing to hide the window and not delete it.
    EXPECT_FALSE(window->isVisible());
    windows.openSettingsWindow();
    EXPECT_EQ(windows.settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view()->title(), QStringLiteral("Audio"));
}

} // namespace
