// The text replacements page driven as a user would: creating, editing and deleting entries,
// each change in settings.json, the editor's buttons and keys, and a failed write that keeps
// what was typed and says why.

#include "Views/Settings/ReplacementsView.h"

#include "Core/SettingsManager.h"
#include "Views/Kit/KeyHintButton.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/SymbolButton.h"
#include "Views/Settings/ReplacementSheet.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The rig is declared before the page because the page is built with the rig's settings manager.
// Members are created in this order and destroyed in reverse, so the manager is there for the
// page's whole life.
class ReplacementsViewTest : public testing::Test {
protected:
    // The page is shown and its first events are run before each test, since the tests check
    // visibility and focus, which a page that was never shown cannot give.
    void SetUp() override {
        page.resize(720, 700);
        page.show();
        QApplication::processEvents();
    }

    SettingsManager& store() { return settings.rig.delegate->settingsManager(); }
    // Asked of the page at every call instead of being kept, so the tests work on the sheet the
    // page has at that moment.
    ReplacementSheet& sheet() { return *page.sheet(); }

    // Replaces the field's whole content by key events, so the field sees the same changes as when
    // a user types. It also leaves the focus in this field, which the focus test below relies on.
    void type(ResizingTextView* field, const QString& text) {
        field->editor()->setFocus();
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Delete);
        QTest::keyClicks(field->editor(), text);
    }

    // The replacements in settings.json, as (original, with) pairs.
    std::vector<std::pair<QString, QString>> inFile() {
        QFile file(*store().settingsFileURL());
        std::vector<std::pair<QString, QString>> pairs;
        // A file that cannot be opened counts as holding no entries.
        if (!file.open(QIODevice::ReadOnly)) {
            return pairs;
        }
        const QByteArray bytes = file.readAll();
        const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        for (const auto& entry : json["replacements"]) {
            pairs.emplace_back(QString::fromStdString(entry["original"].get<std::string>()),
                               QString::fromStdString(entry["with"].get<std::string>()));
        }
        return pairs;
    }

    SettingsWindowRig settings;
    ReplacementsView page{settings.rig.delegate->settingsManager()};
};

TEST_F(ReplacementsViewTest, CreatedEntriesGoOnTopAndThePanelStaysOpenForTheNext) {
    EXPECT_TRUE(page.rows().isEmpty());
    QTest::mouseClick(page.createButton(), Qt::LeftButton);
    ASSERT_TRUE(page.isSheetShown());
    EXPECT_EQ(sheet().primaryButton()->label(), QStringLiteral("Create & draft new"));
    EXPECT_FALSE(sheet().deleteButton()->isVisible());
    // Nothing has been typed yet, so there is nothing to create, just as there is nothing to
    // delete.
    EXPECT_FALSE(sheet().primaryButton()->isEnabled());

    type(sheet().originalField(), QStringLiteral("brb"));
    EXPECT_FALSE(sheet().primaryButton()->isEnabled()) << "both texts are needed";
    type(sheet().replacementField(), QStringLiteral("be right back"));
    EXPECT_TRUE(sheet().primaryButton()->isEnabled());
    QTest::mouseClick(sheet().primaryButton(), Qt::LeftButton);

    // Creating does not close the sheet: it empties the fields for the next entry, which disables
    // the button again.
    EXPECT_TRUE(page.isSheetShown());
    EXPECT_EQ(sheet().originalField()->text(), QString());
    EXPECT_FALSE(sheet().primaryButton()->isEnabled());
    // An original made only of spaces counts as text. It is neither trimmed nor refused, so
    // Ctrl+Enter creates the entry with both spaces in it.
    type(sheet().originalField(), QStringLiteral("  "));
    type(sheet().replacementField(), QStringLiteral("two spaces"));
    QTest::keyClick(sheet().replacementField()->editor(), Qt::Key_Return, Qt::ControlModifier);

    using Pairs = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(inFile(), (Pairs{{QStringLiteral("  "), QStringLiteral("two spaces")},
                               {QStringLiteral("brb"), QStringLiteral("be right back")}}))
        << "newest first, spaces as typed";
    ASSERT_EQ(page.rows().size(), 2);
    // The rows follow the file's order, so the entry made first is now second.
    EXPECT_EQ(page.rows().at(1)->replacement().original, QStringLiteral("brb"));
}

// After "Create & draft new", by its button or by Ctrl+Enter, the keys go to "Replace this".
TEST_F(ReplacementsViewTest, TheNextReplacementBeginsInReplaceThis) {
    QTest::mouseClick(page.createButton(), Qt::LeftButton);
    // The two ways run one after the other on the same open sheet. Each starts by typing into both
    // fields, so the focus is in the second field when the entry is created and has to be moved
    // back.
    const struct {
        const char* how;
        std::function<void()> create;
    } ways[] = {
        {"the button", [&] { QTest::mouseClick(sheet().primaryButton(), Qt::LeftButton); }},
        {"Ctrl+Enter",
         [&] { QTest::keyClick(sheet().replacementField()->editor(), Qt::Key_Return, Qt::ControlModifier); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        type(sheet().originalField(), QStringLiteral("teh"));
        type(sheet().replacementField(), QStringLiteral("the"));
        way.create();
        // If the entry had not been created, the focus check would say nothing about a new draft,
        // so the test stops here.
        ASSERT_EQ(sheet().originalField()->text(), QString()) << "a fresh draft";
        // The window's own focus widget is asked for, as it is known even when the window is not
        // the active one on the desktop.
        EXPECT_EQ(page.window()->focusWidget(), sheet().originalField()->editor());
    }
}

TEST_F(ReplacementsViewTest, AnEditKeepsThePlaceWithANewIdentityAndADeleteRemovesEveryCopy) {
    Settings stored = store().activeSettings();
    // Two entries share the id "B", so the test can tell whether an edit goes by the first match
    // or changes both. The three values are the id, the original text and its replacement.
    stored.replacements = {{QStringLiteral("A"), QStringLiteral("one"), QStringLiteral("1")},
                           {QStringLiteral("B"), QStringLiteral("two"), QStringLiteral("2")},
                           {QStringLiteral("B"), QStringLiteral("twin"), QStringLiteral("2b")}};
    // Saved through the settings manager and not through the page, which has to pick up the three
    // entries by itself.
    ASSERT_TRUE(store().saveSettings(stored).ok());
    ASSERT_EQ(page.rows().size(), 3);

    QTest::mouseClick(page.rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(page.isSheetShown());
    EXPECT_EQ(sheet().primaryButton()->label(), QStringLiteral("Save"));
    EXPECT_TRUE(sheet().deleteButton()->isVisible());
    EXPECT_EQ(sheet().originalField()->text(), QStringLiteral("two"));
    type(sheet().replacementField(), QStringLiteral("II"));
    QTest::mouseClick(sheet().primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(page.isSheetShown());
    const auto edited = store().activeSettings().replacements;
    ASSERT_EQ(edited.size(), 3);
    EXPECT_EQ(edited[1].original, QStringLiteral("two"));
    EXPECT_EQ(edited[1].with, QStringLiteral("II"));
    // The edited entry gets a new id but stays second. "twin" keeps the id "B", its text and its
    // place.
    EXPECT_NE(edited[1].id, QStringLiteral("B"));
    EXPECT_EQ(edited[2].id, QStringLiteral("B")) << "only the first of the same id is changed";
    EXPECT_EQ(page.rows().at(1)->replacement().with, QStringLiteral("II"));

    // "twin" is now the one entry left with the id "B", so deleting it leaves "one" and the edited
    // "two".
    QTest::mouseClick(page.rows().at(2), Qt::LeftButton);
    QTest::mouseClick(sheet().deleteButton(), Qt::LeftButton);
    EXPECT_FALSE(page.isSheetShown());
    using Pairs = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(inFile(), (Pairs{{QStringLiteral("one"), QStringLiteral("1")},
                               {QStringLiteral("two"), QStringLiteral("II")}}));
    // The file is checked at once, while the rows are counted after the pending events have run.
    TestEnvironment::processEvents();
    EXPECT_EQ(page.rows().size(), 2);
}

TEST_F(ReplacementsViewTest, CancelEscapeAndTheDimmedAreaCloseWithoutSaving) {
    struct Case {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Cancel", [&] { QTest::mouseClick(sheet().cancelButton(), Qt::LeftButton); }},
        {"Escape", [&] { QTest::keyClick(sheet().originalField()->editor(), Qt::Key_Escape); }},
        {"the dimmed area",
         [&] { QTest::mouseClick(page.dimmedArea(), Qt::LeftButton, {}, QPoint(10, 10)); }},
    };
    for (const Case& c : cases) {
        // Every round fills in both fields, so the draft could be saved. That the store stays
        // empty is therefore due to the way of closing and not to an incomplete entry.
        QTest::mouseClick(page.createButton(), Qt::LeftButton);
        type(sheet().originalField(), QStringLiteral("draft"));
        type(sheet().replacementField(), QStringLiteral("text"));
        // The click inside the panel must not count as one on the dimmed area around it.
        QTest::mouseClick(sheet().originalField(), Qt::LeftButton);
        EXPECT_TRUE(page.isSheetShown()) << c.what << ": a click inside the panel keeps it open";
        c.close();
        EXPECT_FALSE(page.isSheetShown()) << c.what;
        EXPECT_TRUE(store().activeSettings().replacements.isEmpty()) << c.what;
    }
    EXPECT_TRUE(inFile().empty());
}

TEST_F(ReplacementsViewTest, AFailedWriteKeepsTheDraftAndTheListAndSaysWhy) {
    const QString file = *store().settingsFileURL();
    // The file has to go first, because a folder cannot be created under a name that a file
    // already has.
    QFile::remove(file);
    QDir().mkpath(file); // a folder where the file belongs cannot be replaced
    QTest::mouseClick(page.createButton(), Qt::LeftButton);
    type(sheet().originalField(), QStringLiteral("brb"));
    type(sheet().replacementField(), QStringLiteral("be right back"));
    QTest::mouseClick(sheet().primaryButton(), Qt::LeftButton);

    // The sheet stays open with its text and shows the reason. The manager's settings and the
    // page's rows stay as they were, so neither shows an entry that is not on disk.
    EXPECT_TRUE(page.isSheetShown());
    EXPECT_EQ(sheet().originalField()->text(), QStringLiteral("brb")) << "nothing typed is lost";
    EXPECT_TRUE(sheet().error().startsWith(QStringLiteral("The replacement could not be saved: ")))
        << sheet().error().toStdString();
    EXPECT_TRUE(store().activeSettings().replacements.isEmpty()) << "an unsaved change is not applied";
    EXPECT_TRUE(page.rows().isEmpty());

    // With the obstacle gone, the same click saves the draft that was kept, with nothing typed
    // again, and the error disappears.
    QDir(file).removeRecursively();
    QTest::mouseClick(sheet().primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet().error().isEmpty());
    EXPECT_EQ(inFile().size(), 1u);
}

TEST_F(ReplacementsViewTest, TheExamplesShowAndHideUnderTheLink) {
    // The link's text names what a click will do next, so it reads "Show examples" while they are
    // hidden.
    EXPECT_EQ(page.examplesButton()->text(), QStringLiteral("Show examples"));
    EXPECT_FALSE(page.showsExamples());
    QTest::mouseClick(page.examplesButton(), Qt::LeftButton);
    EXPECT_EQ(page.examplesButton()->text(), QStringLiteral("Hide examples"));
    EXPECT_TRUE(page.showsExamples());
    QTest::mouseClick(page.examplesButton(), Qt::LeftButton);
    EXPECT_FALSE(page.showsExamples());
}

// The page of the settings window at its opening width and at its smallest (560 wide, beside the
// sidebar): the sheet and every control on it lie inside the page, for a new replacement and an
// edit (which adds the delete button).
TEST_F(ReplacementsViewTest, TheSheetFitsThePageAtEveryWidth) {
    // One stored entry gives the editing rounds a row to click.
    Settings stored = store().activeSettings();
    stored.replacements = {{QStringLiteral("A"), QStringLiteral("one"), QStringLiteral("1")}};
    ASSERT_TRUE(store().saveSettings(stored).ok());
    for (const int width : {720, 304}) {
        for (const bool editing : {false, true}) {
            page.resize(width, 381);
            // A row and the create button are different widget types, so one side is cast to
            // QWidget* to give the conditional a common type.
            QTest::mouseClick(editing ? static_cast<QWidget*>(page.rows().at(0)) : page.createButton(),
                              Qt::LeftButton);
            ASSERT_TRUE(page.isSheetShown());
            // The layout must have settled at the new width before any position is read.
            TestEnvironment::processEvents();
            for (QWidget* control : std::initializer_list<QWidget*>{
                     &sheet(), sheet().originalField(), sheet().replacementField(), sheet().cancelButton(),
                     sheet().primaryButton(), sheet().deleteButton()}) {
                // The delete button is hidden for a new replacement, and a hidden control does not
                // have to fit.
                if (control->isVisible()) {
                    // A control's position is relative to its parent, so it is mapped to the page
                    // before comparing. On the 304 wide page, a control at x = 290 that is 30 wide
                    // would reach 320 and fail.
                    const QRect frame(control->mapTo(&page, QPoint()), control->size());
                    EXPECT_TRUE(page.rect().contains(frame))
                        << width << (editing ? " editing " : " new ") << control->metaObject()->className()
                        << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                        << frame.height();
                }
            }
            // Closing the sheet makes way for the next round's click, and cancelling leaves the
            // single stored entry unchanged.
            QTest::mouseClick(sheet().cancelButton(), Qt::LeftButton);
        }
    }
}

} // namespace
