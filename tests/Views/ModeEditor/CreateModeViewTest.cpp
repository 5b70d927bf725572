// The create-mode sheet over the real mode manager's templates: a click selects a tile, "Create"
// hands on the selected template, "Cancel" and Escape only ask to hide, and the sheet never
// closes itself.

#include "Views/ModeEditor/CreateModeView.h"

#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/ModeEditor/CreateModeRules.h"
#include "Views/ModeEditor/ModeTemplateButton.h"
#include "support/ScriptedAxManager.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Holds the managers, while each test builds its own sheet and so starts from the initial
// selection.
class CreateModeViewTest : public testing::Test {
protected:
    // Finds a tile by its displayed name, not by the mode's key; the result is null when no tile
    // bears it.
    ModeTemplateButton* tile(CreateModeView& sheet, const QString& name) {
        for (ModeTemplateButton* candidate : sheet.tiles()) {
            if (candidate->mode().name == name) {
                return candidate;
            }
        }
        return nullptr;
    }
    // Collects every selected tile instead of stopping at the first, so a click that failed to
    // deselect the old tile would show up as a second name.
    QStringList selectedTiles(CreateModeView& sheet) {
        QStringList selected;
        for (ModeTemplateButton* candidate : sheet.tiles()) {
            if (candidate->isSelected()) {
                selected << candidate->mode().name;
            }
        }
        return selected;
    }

    ModelManager models;
    ScriptedAxManager ax;
    // Takes references to the two members above, which therefore have to be declared first: they
    // are then built before it and destroyed after it.
    ModeManager modes{models, ax, nullptr};
};

TEST_F(CreateModeViewTest, CreateHandsOnTheClickedTemplate) {
    struct Case {
        QString click; // empty: no tile clicked
        QString key;
        QString icon;
    };
    // The first row clicks nothing and expects messages, the template selected at the start. Its
    // icon is not compared, since that check runs only for a clicked tile.
    const std::vector<Case> cases{
        {"", "messages", "message.and.waveform.fill"},
        {"Messages", "messages", "message.and.waveform.fill"},
        {"Email", "email", "envelope.fill"},
        {"Note", "note", "text.book.closed.fill"},
        {"Meeting", "meeting", "person.2.wave.2.fill"},
        {"Document", "document", "doc.fill"},
        {"Custom", "custom", "sparkles"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key.toStdString() + " clicked: " + test.click.toStdString());
        // A new sheet for each row, so one row's click cannot carry over as the next row's
        // selection.
        CreateModeView sheet(modes);
        sheet.show();
        ASSERT_EQ(sheet.tiles().size(), 6u);
        EXPECT_EQ(selectedTiles(sheet), QStringList{QStringLiteral("Messages")});
        // Keeps the submitted modes themselves, so that key and prompt can be compared as well as
        // the number of signals.
        std::vector<Mode> submitted;
        QObject::connect(&sheet, &CreateModeView::submitted,
                         [&](const Mode& mode) { submitted.push_back(mode); });
        QSignalSpy hide(&sheet, &CreateModeView::hideRequested);
        if (!test.click.isEmpty()) {
            ModeTemplateButton* clicked = tile(sheet, test.click);
            ASSERT_NE(clicked, nullptr);
            EXPECT_EQ(clicked->icon(), test.icon);
            // In the Messages row this clicks the tile that is already selected, which must stay
            // selected rather than toggle off.
            QTest::mouseClick(clicked, Qt::LeftButton);
            EXPECT_EQ(selectedTiles(sheet), QStringList{test.click});
            EXPECT_TRUE(submitted.empty()) << "a click only selects";
        }
        QTest::mouseClick(sheet.createButton(), Qt::LeftButton);
        ASSERT_EQ(submitted.size(), 1u);
        EXPECT_EQ(submitted.front().key, test.key);
        // The key alone would not show that the template's contents came along, so the prompt is
        // compared with that of the manager's own template.
        EXPECT_EQ(submitted.front().prompt,
                  CreateModeRules::templateToSubmit(modes.templateModes(), test.key)->prompt);
        EXPECT_EQ(hide.count(), 0);
        EXPECT_TRUE(sheet.isVisible()) << "the owner closes the sheet";
    }
}

TEST_F(CreateModeViewTest, CancelAndEscapeOnlyAskToHide) {
    CreateModeView sheet(modes);
    sheet.show();
    QSignalSpy submitted(&sheet, &CreateModeView::submitted);
    QSignalSpy hide(&sheet, &CreateModeView::hideRequested);
    QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QTest::keyClick(&sheet, Qt::Key_Return);
    // One request from Cancel and one from Escape; Return adds neither a request nor a submission.
    EXPECT_EQ(hide.count(), 2);
    EXPECT_EQ(submitted.count(), 0) << "Return is no shortcut of Create";
    EXPECT_TRUE(sheet.isVisible());

    // Qt delivers both this call and the window manager's close as a close event. This one has to
    // go through without a further request, so the count stays at 2.
    sheet.close();
    EXPECT_FALSE(sheet.isVisible()) << "the owner can close it";
    EXPECT_EQ(hide.count(), 2);
}

TEST_F(CreateModeViewTest, TheBorderShowsTheSelectionAndFollowsThePointer) {
    CreateModeView sheet(modes);
    sheet.show();
    ModeTemplateButton* email = tile(sheet, QStringLiteral("Email"));
    ModeTemplateButton* messages = tile(sheet, QStringLiteral("Messages"));
    ASSERT_NE(email, nullptr);
    // Sent straight to the tile, so the result does not depend on where the real pointer is. The
    // event lives on the stack and sendEvent does not take ownership, so it can be used again for
    // the second tile.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(email, &enter);
    EXPECT_DOUBLE_EQ(email->borderOpacity(), 0.5);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(email, &leave);
    EXPECT_DOUBLE_EQ(email->borderOpacity(), 0.0);
    // Messages is selected from the start, so hovering must leave it at 1.0 instead of lowering it
    // to the hover value 0.5.
    QApplication::sendEvent(messages, &enter);
    EXPECT_DOUBLE_EQ(messages->borderOpacity(), 1.0);
}

TEST(CreateModeRules, IconsTheSubmittedTemplateAndTheBorder) {
    // The lookup is case-sensitive: "Custom" has its own icon, while "custom" gets the same
    // fallback as the unlisted "Dictation".
    EXPECT_EQ(CreateModeRules::templateIcon(QStringLiteral("Custom")), "sparkles");
    EXPECT_EQ(CreateModeRules::templateIcon(QStringLiteral("custom")), "sparkle");
    EXPECT_EQ(CreateModeRules::templateIcon(QStringLiteral("Dictation")), "sparkle");

    Mode first;
    first.key = QStringLiteral("twin");
    first.name = QStringLiteral("First");
    // Two templates share a key and differ in name, which shows that the first match in list order
    // wins.
    Mode second = first;
    second.name = QStringLiteral("Second");
    EXPECT_EQ(CreateModeRules::templateToSubmit({first, second}, QStringLiteral("twin"))->name, "First");
    EXPECT_FALSE(CreateModeRules::templateToSubmit({first}, QStringLiteral("messages")));
    // There is no substitute for a key that is not found: even the initial key yields nothing from
    // an empty list.
    EXPECT_FALSE(CreateModeRules::templateToSubmit({}, CreateModeRules::initialTemplateKey()));

    // Selection outweighs hovering: the pointer matters only for an unselected tile, where it
    // raises 0.0 to 0.5.
    const std::vector<std::tuple<bool, bool, qreal>> borders{
        {false, false, 0.0}, {false, true, 0.5}, {true, false, 1.0}, {true, true, 1.0}};
    for (const auto& [selected, hovered, opacity] : borders) {
        EXPECT_DOUBLE_EQ(CreateModeRules::borderOpacity(selected, hovered), opacity);
    }
}

} // namespace
