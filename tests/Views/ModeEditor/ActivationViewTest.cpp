/*
 * Drives the activation view with simulated clicks and keys, then compares what it shows with what
 * the mode's JSON file holds. The inherited fixture saves a mode with the key email and opens a
 * working copy of it; the setup here adds a fake workspace, installs it as a context service and
 * builds the view on that copy. Input travels from the widgets through the working copy to disk
 * and is read back from there, so a change that reached only the screen would fail. Two tests also
 * put a scripted application in front and ask the mode manager which mode it would choose.
 */
#include "Views/ModeEditor/ActivationView.h"

#include "Context/ContextServices.h"
#include "EditedModeFixture.h"
#include "Views/ModeEditor/AppSelectionPicker.h"
#include "Views/ModeEditor/SiteSelectionField.h"
#include "support/FakeWorkspace.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using Strings = std::vector<std::string>;
using State = ActivationView::DisplayState;

class ActivationViewTest : public EditedModeFixture {
protected:
    void SetUp() override {
        EditedModeFixture::SetUp();
        // Deliberately unsorted, with one name at two paths and one name in lower case. The picker
        // is expected to show archive, Fixture Notes, Terminal: a sort by character code would put
        // archive last, and a list by path would have four rows.
        workspace->installed = {{QStringLiteral("Terminal"), QStringLiteral("/apps/terminal.desktop")},
                                {QStringLiteral("Fixture Notes"), QStringLiteral("/apps/notes.desktop")},
                                {QStringLiteral("Fixture Notes"), QStringLiteral("/other/notes.desktop")},
                                {QStringLiteral("archive"), QStringLiteral("/apps/archive.desktop")}};
        // The workspace is shared with the services, so a test can still change its applications
        // or icons after setup, as long as it does so before opening the picker.
        setContextServices({workspace, nullptr, nullptr, nullptr});
        view = std::make_unique<ActivationView>(*copy);
        view->resize(500, 200);
        // isVisible() is true only for a widget whose window is shown, so the visibility checks
        // depend on this call.
        view->show();
    }
    // The services outlive the fixture object, so they are emptied here to keep this test's
    // workspace from reaching the next one.
    void TearDown() override { setContextServices({}); }

    // Reads the file anew at each call. The JSON is const, and indexing a const object requires
    // the key to exist, so the mode has to write its lists even when they are empty.
    Strings fileList(const char* key) {
        const nlohmann::json stored = file();
        return stored[key].get<Strings>();
    }
    QStringList chipTexts() {
        QStringList texts;
        for (const ActivationChip& chip : view->shownChips()) {
            texts.append(chip.text);
        }
        return texts;
    }
    // Needs the site state, because the field exists only then. Clearing comes first since a
    // refused entry stays in the field and would otherwise be joined to the new text.
    void submitSite(const QString& text) {
        QLineEdit* field = view->siteField()->field();
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    // Built on the base fixture's working copy. Members of a derived class are destroyed before
    // those of its base, so the view goes before the copy and the manager.
    std::unique_ptr<ActivationView> view;
};

TEST_F(ActivationViewTest, SwitchingBetweenTheButtonsThePickerAndTheFieldChangesNothing) {
    // Counts writes as well as comparing contents: writing an unchanged mode would leave the same
    // file but still raise this count.
    QSignalSpy saved(copy.get(), &ModeWorkingCopy::saved);
    EXPECT_FALSE(view->chipRow()->isVisible());
    EXPECT_TRUE(view->addAppsButton()->isVisible());
    EXPECT_FALSE(view->backButton()->isVisible());

    QTest::mouseClick(view->addAppsButton(), Qt::LeftButton);
    EXPECT_EQ(view->displayState(), State::app);
    ASSERT_TRUE(view->picker());
    EXPECT_TRUE(view->backButton()->isVisible());
    EXPECT_FALSE(view->addSitesButton()->isVisible());
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    EXPECT_EQ(view->displayState(), State::none);
    EXPECT_FALSE(view->picker());

    QTest::mouseClick(view->addSitesButton(), Qt::LeftButton);
    ASSERT_TRUE(view->siteField());
    QTest::keyClicks(view->siteField()->field(), QStringLiteral("not submitted"));
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    QTest::mouseClick(view->addSitesButton(), Qt::LeftButton);
    EXPECT_EQ(view->siteField()->field()->text(), "") << "the field starts anew";

    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(fileList("activationSites"), Strings{});
}

TEST_F(ActivationViewTest, AddSitesPutsTheKeyboardInTheNewFieldSoThatTypingAndReturnAddTheSite) {
    view->activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus check below would
    // fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::mouseClick(view->addSitesButton(), Qt::LeftButton);
    // Delivers what the click left in the event queue before the focus is read.
    QApplication::processEvents();
    ASSERT_TRUE(view->siteField());
    EXPECT_EQ(QApplication::focusWidget(), view->siteField()->field());
    // As a user types: into whatever has the keyboard focus.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wiki.example.org"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(fileList("activationSites"), Strings{"wiki.example.org"});
    EXPECT_EQ(view->displayState(), State::site) << "Return adds the site, it does not press a button";
}

TEST_F(ActivationViewTest, SitesAreAddedTrimmedInLowerCaseOnceAndRemovedByTheirChips) {
    view->setDisplayState(State::site);
    // The path is lowered too, not just the host: "  Mail.Example.COM/Inbox " is stored as
    // "mail.example.com/inbox".
    submitSite(QStringLiteral("  Mail.Example.COM/Inbox "));
    EXPECT_EQ(fileList("activationSites"), Strings{"mail.example.com/inbox"});
    EXPECT_EQ(view->siteField()->field()->text(), "") << "the field empties for the next site";
    EXPECT_TRUE(view->siteField()->note()->isHidden());

    // Both entries are judged after trimming and lowering: three blanks become empty, and the
    // capitals of the second become the site stored above.
    const struct {
        const char* typed;
        const char* note;
    } refused[] = {{"   ", "Type a website"}, {"MAIL.example.com/inbox", "already in the list"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        submitSite(QString::fromUtf8(c.typed));
        EXPECT_EQ(fileList("activationSites"), Strings{"mail.example.com/inbox"});
        EXPECT_FALSE(view->siteField()->note()->isHidden());
        EXPECT_TRUE(view->siteField()->note()->text().contains(QString::fromUtf8(c.note)));
        EXPECT_EQ(view->siteField()->field()->text(), QString::fromUtf8(c.typed)) << "what was typed stays";
    }

    submitSite(QStringLiteral("wiki.example.org"));
    EXPECT_EQ(fileList("activationSites"), (Strings{"mail.example.com/inbox", "wiki.example.org"}));
    EXPECT_EQ(chipTexts(), (QStringList{"mail.example.com/inbox", "wiki.example.org"}));
    EXPECT_TRUE(view->chipRow()->isVisible());

    // A dictation started on a page of the site, written in any case, switches to the mode.
    Mode other;
    other.key = QStringLiteral("other");
    ASSERT_TRUE(manager.saveMode(other));
    // Another mode is made active so that the answer email can come only from the site, not from
    // the mode already in use.
    manager.setActiveMode(other.key, false);
    // The stored "mail.example.com/inbox" has to match despite the scheme, the capitals and the
    // deeper path "/42".
    ax.putInFront(QStringLiteral("Browser"), QStringLiteral("https://MAIL.example.com/inbox/42"));
    EXPECT_EQ(manager.modeForFrontmostApplication().value_or(Mode()).key, "email");

    QTest::mouseClick(view->removeButton(0), Qt::LeftButton);
    EXPECT_EQ(fileList("activationSites"), Strings{"wiki.example.org"});
    EXPECT_EQ(chipTexts(), QStringList{"wiki.example.org"});
    // Starts the second question from the same active mode as the first, so the removed site is
    // the only difference.
    manager.setActiveMode(other.key, false);
    EXPECT_FALSE(manager.modeForFrontmostApplication()) << "a removed site no longer switches";
}

TEST_F(ActivationViewTest, ApplicationsArePickedFromTheInstalledOnesAndSwitchTheModeOn) {
    // The site is added before any application, so the chip order checked below cannot be mere
    // order of entry.
    view->setDisplayState(State::site);
    submitSite(QStringLiteral("notes.example"));
    view->setDisplayState(State::app);
    AppSelectionPicker* picker = view->picker();
    ASSERT_TRUE(picker);
    QComboBox* popUp = picker->popUp();
    ASSERT_EQ(popUp->count(), 3) << "each name once";
    EXPECT_EQ(popUp->itemText(0), "archive");
    EXPECT_EQ(popUp->itemText(1), "Fixture Notes");
    EXPECT_EQ(popUp->itemText(2), "Terminal");
    EXPECT_EQ(popUp->currentIndex(), -1) << "nothing is chosen, so the first name can be chosen too";
    EXPECT_EQ(fileList("activationApps"), Strings{});

    // The numbers are rows of the sorted list: Fixture Notes, archive, then Fixture Notes again.
    // The file keeps the order of choosing, and the repeated choice adds nothing.
    picker->choose(1);
    picker->choose(0);
    picker->choose(1);
    EXPECT_EQ(fileList("activationApps"), (Strings{"Fixture Notes", "archive"})) << "no name twice";
    EXPECT_EQ(chipTexts(), (QStringList{"Fixture Notes", "archive", "notes.example"}))
        << "the applications first, then the sites";

    // A dictation started in the chosen application switches to the mode.
    Mode other;
    other.key = QStringLiteral("other");
    other.name = QStringLiteral("Other");
    ASSERT_TRUE(manager.saveMode(other));
    manager.setActiveMode(other.key, false);
    ax.putInFront(QStringLiteral("Fixture Notes"));
    EXPECT_EQ(manager.modeForFrontmostApplication().value_or(Mode()).key, "email");

    // Chip numbers run through applications and sites together, so 0 is the first application and
    // the site list must stay as it was.
    QTest::mouseClick(view->removeButton(0), Qt::LeftButton);
    EXPECT_EQ(fileList("activationApps"), Strings{"archive"});
    EXPECT_EQ(fileList("activationSites"), Strings{"notes.example"});
    manager.setActiveMode(other.key, false);
    EXPECT_FALSE(manager.modeForFrontmostApplication()) << "a removed application no longer switches";
}

TEST_F(ActivationViewTest, NamesWithAndWithoutAnIconStartInOneColumn) {
    QPixmap square(16, 16);
    square.fill(Qt::darkGreen);
    // Only Terminal is given an icon here, yet the loop below demands one in every row, so the
    // picker has to fill the gap for the other names.
    workspace->icons.insert(QStringLiteral("/apps/terminal.desktop"), QIcon(square));
    view->setDisplayState(State::app);
    QComboBox* popUp = view->picker()->popUp();
    ASSERT_EQ(popUp->count(), 3);
    for (int index = 0; index < popUp->count(); ++index) {
        SCOPED_TRACE(popUp->itemText(index).toStdString());
        // The style leaves room before a name only for an icon that is there.
        const QIcon icon = popUp->itemIcon(index);
        ASSERT_FALSE(icon.isNull());
        // An icon's actual size can be smaller than the size asked for, which would shift the
        // name; equality means the full width is taken.
        EXPECT_EQ(icon.actualSize(popUp->iconSize()), popUp->iconSize());
    }
}

TEST_F(ActivationViewTest, WithoutInstalledApplicationsThePickerSaysSo) {
    // Must come before the app state is set, because the picker reads the applications when it
    // opens.
    workspace->installed.clear();
    view->setDisplayState(State::app);
    EXPECT_EQ(view->picker()->popUp()->count(), 0);
    EXPECT_FALSE(view->picker()->popUp()->isEnabled());
    EXPECT_EQ(view->picker()->popUp()->placeholderText(), "No applications found");
}

} // namespace
