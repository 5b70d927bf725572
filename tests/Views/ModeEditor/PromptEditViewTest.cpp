#include "Views/ModeEditor/PromptEditView.h"

#include "Context/ClipboardManager.h"
#include "EditedModeFixture.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/SavedIndicator.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/ModeEditor/PromptExampleView.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

using Strings = std::vector<std::string>;

class PromptEditViewTest : public EditedModeFixture {
protected:
    void prepare(Mode& mode) override { mode.prompt = QStringLiteral("Write an email."); }

    void triggerMenuItem(const QUuid& id, const QString& item) {
        QMenu* menu = view->exampleMenu(id);
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                action->trigger();
            }
        }
        menu->close();
    }

    void SetUp() override {
        EditedModeFixture::SetUp();
        view = std::make_unique<PromptEditView>(*copy);
        view->resize(600, 800);
        view->show();
    }

    std::unique_ptr<PromptEditView> view;
};

TEST_F(PromptEditViewTest, ExamplesAreAddedDuplicatedAndDeletedInTheModeFile) {
    EXPECT_EQ(view->title(), "Email Prompt");
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_FALSE(view->examplesHeader()->isVisible());

    QTest::mouseClick(view->emptyStateAddButton(), Qt::LeftButton);
    EXPECT_FALSE(view->emptyState()->isVisible());
    EXPECT_TRUE(view->examplesHeader()->isVisible());
    ASSERT_EQ(view->exampleRows().size(), 1u);
    EXPECT_FALSE(view->exampleRows()[0]->isExpanded());
    EXPECT_EQ(exampleInputs(), Strings{""});

    // Typing into the newest example: expanded, its input and output reach the file.
    PromptExampleView* first = view->exampleRows()[0];
    QTest::mouseClick(first->header(), Qt::LeftButton);
    ASSERT_TRUE(first->isExpanded());
    QTest::keyClicks(first->inputEditor()->editor(), QStringLiteral("see you at noon"));
    QTest::keyClicks(first->outputEditor()->editor(), QStringLiteral("See you at noon."));
    EXPECT_EQ(exampleInputs(), Strings{"see you at noon"});
    EXPECT_EQ(file()["promptExamples"][0]["output"], "See you at noon.");
    EXPECT_EQ(first->previewText(), "see you at noon");

    QTest::mouseClick(view->addExampleButton(), Qt::LeftButton);
    QTest::mouseClick(view->addExampleButton(), Qt::LeftButton);
    EXPECT_EQ(exampleInputs(), (Strings{"", "", "see you at noon"}));
    ASSERT_EQ(view->exampleRows().size(), 3u);
    EXPECT_EQ(view->exampleRows()[2], first) << "the rows already shown stay";
    EXPECT_TRUE(first->isExpanded());

    triggerMenuItem(first->exampleID(), QStringLiteral("Duplicate"));
    EXPECT_EQ(exampleInputs(), (Strings{"see you at noon", "", "", "see you at noon"}));
    ASSERT_EQ(view->exampleRows().size(), 4u);
    PromptExampleView* duplicate = view->exampleRows()[0];
    EXPECT_NE(duplicate->exampleID(), first->exampleID());
    QTest::mouseClick(duplicate->header(), Qt::LeftButton);
    duplicate->inputEditor()->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(duplicate->inputEditor()->editor(), QStringLiteral(" sharp"));
    EXPECT_EQ(exampleInputs(), (Strings{"see you at noon sharp", "", "", "see you at noon"}))
        << "editing the copy leaves its source alone";

    for (PromptExampleView* row : std::vector<PromptExampleView*>(view->exampleRows())) {
        triggerMenuItem(row->exampleID(), QStringLiteral("Delete"));
    }
    EXPECT_EQ(exampleInputs(), Strings{});
    EXPECT_TRUE(view->exampleRows().empty());
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_TRUE(view->savedIndicator()->isShown());
}

TEST_F(PromptEditViewTest, ThePromptAndTheCopiedTextAreSavedAsTheyAreEdited) {
    ResizingTextView* prompt = view->promptField();
    EXPECT_EQ(prompt->text(), "Write an email.");
    EXPECT_FALSE(view->savedIndicator()->isShown());
    QSignalSpy saved(copy.get(), &ModeWorkingCopy::saved);
    prompt->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(prompt->editor(), QStringLiteral(" Short"));
    EXPECT_EQ(saved.count(), 6) << "each keystroke saves the whole mode";
    EXPECT_EQ(file()["prompt"], "Write an email. Short");
    EXPECT_TRUE(view->savedIndicator()->isShown());

    prompt->editor()->selectAll();
    QTest::keyClick(prompt->editor(), Qt::Key_Delete);
    EXPECT_EQ(file()["prompt"], "");

    EXPECT_FALSE(view->contextTemplateField()->isVisible());
    QTest::mouseClick(view->copiedTextSwitch(), Qt::LeftButton);
    EXPECT_TRUE(file()["contextFromClipboard"]);
    ASSERT_TRUE(view->contextTemplateField()->isVisible());
    EXPECT_EQ(view->contextTemplateField()->text(), Mode::defaultContextTemplate());
    view->contextTemplateField()->editor()->selectAll();
    QTest::keyClicks(view->contextTemplateField()->editor(), QStringLiteral("Copied: "));
    EXPECT_EQ(file()["contextTemplate"], "Copied: ");

    QTest::mouseClick(view->copiedTextSwitch(), Qt::LeftButton);
    EXPECT_FALSE(file()["contextFromClipboard"]);
    EXPECT_FALSE(view->contextTemplateField()->isVisible());
    EXPECT_EQ(file()["contextTemplate"], "Copied: ") << "hiding the field keeps the template";
}

// The card's subtitle and its information both say how recent a copy a dictation takes.
TEST_F(PromptEditViewTest, TheCopiedTextCardSaysHowRecentACopyTheDictationTakes) {
    QWidget* card = view->copiedTextSwitch()->parentWidget();
    ASSERT_NE(card, nullptr);
    QStringList texts;
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const InfoButtonView* info : card->findChildren<InfoButtonView*>()) {
        texts << info->infoText();
    }
    const QRegularExpression seconds(QStringLiteral("(\\d+) seconds"));
    QStringList said;
    for (const QString& text : texts) {
        for (const auto& match : seconds.globalMatch(text)) {
            said << match.captured(1);
        }
    }
    EXPECT_EQ(said, QStringList(2, QString::number(ClipboardManager::dictationCopyWindowSeconds)))
        << texts.join(u'|').toStdString();
}

TEST_F(PromptEditViewTest, AFailedWriteSaysWhyAndNeverSaved) {
    Mode unwritable = copy->mode();
    unwritable.key = QStringLiteral("../outside");
    ModeWorkingCopy broken(manager, unwritable);
    PromptEditView page(broken);
    page.show();
    page.promptField()->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page.promptField()->editor(), QStringLiteral("x"));
    EXPECT_FALSE(page.savedIndicator()->isShown());
    EXPECT_FALSE(page.saveError()->isHidden());
    EXPECT_TRUE(page.saveError()->text().startsWith(QStringLiteral("Not saved: ")));
    EXPECT_EQ(broken.mode().prompt, "Write an email.x") << "what was typed stays";
}

TEST_F(PromptEditViewTest, AModeChangedElsewhereIsShownAsItIsNow) {
    Mode elsewhere = copy->mode();
    elsewhere.name = QStringLiteral("Letters");
    elsewhere.prompt = QStringLiteral("Write a letter.");
    elsewhere.contextFromClipboard = true;
    elsewhere.promptExamples = {PromptExample(QStringLiteral("dear ada"), QStringLiteral("Dear Ada,"))};
    ASSERT_TRUE(manager.saveMode(elsewhere));

    EXPECT_EQ(view->title(), "Letters Prompt");
    EXPECT_EQ(view->promptField()->text(), "Write a letter.");
    EXPECT_TRUE(view->copiedTextSwitch()->isChecked());
    EXPECT_TRUE(view->contextTemplateField()->isVisible());
    ASSERT_EQ(view->exampleRows().size(), 1u);
    EXPECT_EQ(view->exampleRows()[0]->previewText(), "dear ada");
    EXPECT_FALSE(view->emptyState()->isVisible());
}

TEST_F(PromptEditViewTest, AnExampleBeingEditedStaysOpenWhenAnotherModeIsWritten) {
    QTest::mouseClick(view->emptyStateAddButton(), Qt::LeftButton);
    ASSERT_EQ(view->exampleRows().size(), 1u);
    PromptExampleView* row = view->exampleRows()[0];
    QTest::mouseClick(row->header(), Qt::LeftButton);
    QTest::keyClicks(row->inputEditor()->editor(), QStringLiteral("see you"));

    Mode other;
    other.key = QStringLiteral("notes");
    other.name = QStringLiteral("Notes");
    ASSERT_TRUE(manager.saveMode(other));
    ASSERT_EQ(view->exampleRows().size(), 1u);
    EXPECT_EQ(view->exampleRows()[0], row);
    EXPECT_TRUE(row->isExpanded());
    QTest::keyClicks(row->inputEditor()->editor(), QStringLiteral(" soon"));
    EXPECT_EQ(exampleInputs(), Strings{"see you soon"});
}

TEST(PromptExampleViewTest, ExpandingNeverReportsAnEditAndEachKeystrokeReportsOne) {
    const PromptExample example(QStringLiteral("line one\nline two"), QStringLiteral("Line one."));
    PromptExampleView row(example);
    row.show();
    QSignalSpy edits(&row, &PromptExampleView::edited);
    EXPECT_EQ(row.previewText(), "line one line two");
    EXPECT_FALSE(row.inputEditor()->isVisible());

    QTest::mouseClick(row.header(), Qt::LeftButton);
    EXPECT_TRUE(row.inputEditor()->isVisible());
    QTest::mouseClick(row.header(), Qt::LeftButton);
    EXPECT_FALSE(row.inputEditor()->isVisible());
    QTest::mouseClick(row.header(), Qt::LeftButton);
    EXPECT_EQ(row.inputEditor()->text(), example.input) << "collapsing keeps the texts";
    EXPECT_EQ(edits.count(), 0);

    row.outputEditor()->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(row.outputEditor()->editor(), QStringLiteral("!"));
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toUuid(), example.id);
    EXPECT_EQ(edits.at(0).at(1).toString(), example.input);
    EXPECT_EQ(edits.at(0).at(2).toString(), "Line one.!");

    row.showExample(PromptExample(QStringLiteral("changed"), QStringLiteral("elsewhere"), example.id));
    EXPECT_EQ(edits.count(), 1) << "a text shown from the mode is not an edit";
    EXPECT_EQ(row.previewText(), "changed");
}

} // namespace
