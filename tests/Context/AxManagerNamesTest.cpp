/*
 * Checks how names and usernames are drawn from text, first on plain strings and then from a whole
 * window. A name tagger, held globally like the context services, decides which words are names,
 * while usernames need no tagger. Collecting is asynchronous: the manager finds the focused window
 * of the application in front, reads its tree of elements and delivers a list through a future.
 * Most window tests build that tree by hand, and the last one reads real Qt widgets of this
 * process.
 */
#include "Context/AxManager.h"
#include "Context/ContextServices.h"
#include "Platform/HeuristicNameTagger.h"
#include "Platform/MainQueue.h"
#include "Platform/QtAccessibilityAxBackend.h"
#include "support/FakeAxBackend.h"
#include "support/FakeAxTree.h"
#include "support/FakeNameTagger.h"
#include "support/FakeWindowList.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The tests that compare the whole list of a window do so in sorted form, so they don't depend on
// the order in which the words were collected. "@" sorts before the letters.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Waits up to 20 s for the list. QFuture::result() blocks until there is a result, so an
// unfinished future is answered with a marker text instead, which fails the comparison without
// hanging the run.
QStringList await(QFuture<QStringList> future) {
    TestEnvironment::waitUntil([&] { return future.isFinished(); }, 20s);
    return future.isFinished() ? future.result() : QStringList{"<not finished>"};
}

TEST(AxManagerUsernamesTest, SplitsAtSpacesOnlyAndKeepsPiecesWhole) {
    AxManager manager;
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"hi @maria, and @luca", {"@maria,", "@luca"}},
        {"@a\t@b @", {"@a\t@b", "@"}},
        {"mail me at maria@example.org", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(manager.extractUsernames(text), expected) << text.toStdString();
    }
}

TEST(AxManagerUsernamesTest, NamesAreTheTaggedTokensInOrderAndNothingWithoutATagger) {
    AxManager manager;
    EXPECT_TRUE(manager.extractNames("Maria Rossi").isEmpty());
    auto tagger = std::make_shared<FakeNameTagger>();
    // Listed out of order on purpose: the result follows the position in the text, so "she" comes
    // before "Rome". Place names and pronouns are returned along with personal names.
    tagger->names = {
        {"Rome", NameTag::placeName}, {"Maria Rossi", NameTag::personalName}, {"she", NameTag::pronoun}};
    setNameTagger(tagger);
    EXPECT_EQ(manager.extractNames("Maria Rossi said she was in Rome"),
              (QStringList{"Maria Rossi", "she", "Rome"}));
    // The tagger is global, so it has to be removed again for the tests that follow.
    setNameTagger(nullptr);
}

class AxManagerNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeAxBackend>();
        workspace = std::make_shared<FakeWorkspace>();
        setContextServices({workspace, backend, std::make_shared<FakeWindowList>(), nullptr});
        setNameTagger(std::make_shared<HeuristicNameTagger>());
        ui = std::make_unique<FakeAxTree>(*backend);
        RunningApplication chat;
        chat.processIdentifier = 500;
        chat.bundleIdentifier = QStringLiteral("org.example.Chat");
        workspace->frontmost = chat;
        appElement = backend->addElement("app");
        // The lookup goes from process 500 to this element. The focused window is left unset here,
        // and each test sets it when it needs one.
        backend->applications[500] = appElement;
        window = ui->element("window", "AXWindow", {0, 0, 400, 300});
    }
    void TearDown() override {
        setContextServices({});
        setNameTagger(nullptr);
    }

    // Builds a text line of the window, 300 by 20 at height y, with its text in AXValue.
    AXUIElement label(const QString& name, const QString& text, double y) {
        auto element = ui->element(name, "AXStaticText", {0, y, 300, 20});
        ui->setText(element, "AXValue", text);
        return element;
    }

    std::shared_ptr<FakeAxBackend> backend;
    std::shared_ptr<FakeWorkspace> workspace;
    std::unique_ptr<FakeAxTree> ui;
    AXUIElement appElement;
    AXUIElement window;
    AxManager manager;
};

TEST_F(AxManagerNamesTest, ChatWindowGivesEachHandleOnceAndTheWordsOfANameSeparately) {
    backend->set(appElement, "AXFocusedWindow", window);
    ui->setText(window, "AXTitle", "Chat");
    ui->setChildren(window, {label("a", "@lucia are you coming?", 0),
                             label("b", "@lucia said Maria Rossi called", 30),
                             label("c", "@lucia are you coming?", 60)});
    // "@lucia" occurs three times and is listed once. The name "Maria Rossi" is split into its two
    // words.
    EXPECT_EQ(sorted(await(manager.collectNamesAndUsernames())), (QStringList{"@lucia", "Maria", "Rossi"}));
}

TEST_F(AxManagerNamesTest, NamesComeFromProseEachTextOnItsOwnNotFromTheInterface) {
    backend->set(appElement, "AXFocusedWindow", window);
    ui->setText(window, "AXTitle", "Meeting Notes Window");
    auto toolbar = ui->element("toolbar", "AXToolbar", {0, 0, 400, 30});
    auto reload = ui->element("reload", "AXButton", {0, 0, 60, 30});
    ui->setText(reload, "AXTitle", "Reload Page");
    // This has the same role as the labels that do give names, but it sits inside the toolbar and
    // must add nothing.
    auto extensions = ui->element("extensions", "AXStaticText", {60, 0, 60, 30});
    ui->setText(extensions, "AXValue", "Manage Extensions Here");
    ui->setChildren(toolbar, {reload, extensions});
    auto tabs = ui->element("tabs", "AXTabGroup", {0, 30, 400, 20});
    auto tab = ui->element("tab", "AXRadioButton", {0, 30, 100, 20});
    ui->setText(tab, "AXTitle", "Project Phoenix Tab");
    ui->setChildren(tabs, {tab});
    auto heading = ui->element("heading", "AXHeading", {0, 60, 400, 20});
    // Headings count as prose, so the name in this title is collected, unlike the titles of the
    // window, the button, the tab and the container.
    ui->setText(heading, "AXTitle", "Visit from Grace Hopper");
    // A named container of the layout, and a page with a paragraph and a link.
    auto container = ui->element("container", "AXGroup", {0, 60, 400, 10});
    ui->setText(container, "AXTitle", "Infobar Container");
    auto page = ui->element("page", "AXWebArea", {0, 70, 400, 50});
    auto paragraph = ui->element("paragraph", "AXGroup", {0, 90, 400, 20});
    ui->setText(paragraph, "AXValue", "Yesterday Ada Lovelace met the team.");
    auto link = ui->element("link", "AXLink", {0, 110, 400, 10});
    ui->setText(link, "AXTitle", "Photos of Enrico Fermi");
    ui->setChildren(page, {paragraph, link});
    // Two neighbouring labels: joined, "Notes" and "Alan Turing" would run into one name.
    ui->setChildren(window, {toolbar, tabs, heading, container, page, label("notes", "Meeting Notes", 120),
                             label("author", "Alan Turing", 150)});
    // Eight words from four names: Ada Lovelace from the paragraph, Enrico Fermi from the link,
    // Grace Hopper from the heading and Alan Turing from his label. Capitalised words such as
    // "Yesterday", "Photos" and "Meeting Notes" are not taken for names.
    EXPECT_EQ(sorted(await(manager.collectNamesAndUsernames())),
              (QStringList{"Ada", "Alan", "Enrico", "Fermi", "Grace", "Hopper", "Lovelace", "Turing"}));
}

TEST_F(AxManagerNamesTest, FailuresGiveTheEmptyList) {
    // No focused window.
    EXPECT_TRUE(await(manager.collectNamesAndUsernames()).isEmpty());
    // A window without texts.
    backend->set(appElement, "AXFocusedWindow", window);
    EXPECT_TRUE(await(manager.collectNamesAndUsernames()).isEmpty());
    // Nothing in front.
    workspace->frontmost.reset();
    EXPECT_TRUE(await(manager.collectNamesAndUsernames()).isEmpty());
    // No menu-bar owner.
    workspace->frontmost = RunningApplication{500, std::nullopt, std::nullopt, std::nullopt};
    // The focused window is still set and now holds a text with a name in it, so the empty list
    // can only come from the missing menu-bar owner.
    workspace->menuBarOwnerIsFrontmost = false;
    ui->setChildren(window, {label("a", "Maria Rossi wrote", 0)});
    EXPECT_TRUE(await(manager.collectNamesAndUsernames()).isEmpty());
}

// Uses the real Qt backend in place of the fake one. The workspace reports this very process as
// the application in front, which leads the manager to the widgets created below.
TEST(AxManagerOwnWindowTest, OurOwnFrontWindowIsReadInProcessWithoutItsPassword) {
    auto workspace = std::make_shared<FakeWorkspace>();
    workspace->frontmost =
        RunningApplication{QCoreApplication::applicationPid(), QStringLiteral("parlavinetto"),
                           QStringLiteral("org.example.parlavinetto"), std::nullopt};
    setContextServices({workspace, std::make_shared<QtAccessibilityAxBackend>(),
                        std::make_shared<FakeWindowList>(), nullptr});
    setNameTagger(std::make_shared<HeuristicNameTagger>());

    QWidget window;
    window.setWindowTitle(QStringLiteral("Own window"));
    // The layout belongs to the window and hands its widgets to the window as well, so they are
    // destroyed with it and need no delete.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Message from Giulia Bianchi")));
    layout->addWidget(new QLabel(QStringLiteral("cc @marco")));
    // The field holds both a username and capitalised words, so a leak through either kind of
    // extraction would be noticed.
    auto* secret = new QLineEdit(QStringLiteral("@hunter2 Secret Word"));
    secret->setEchoMode(QLineEdit::Password);
    layout->addWidget(secret);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    // Lets Qt handle the show and activation events before the window is looked up as the focused
    // one.
    QCoreApplication::processEvents();

    AxManager manager;
    const QStringList found = await(manager.collectNamesAndUsernames());
    // Only the presence of words is checked, not the exact list. EXPECT is used rather than
    // ASSERT, so a failure still reaches the cleanup at the end of the test.
    EXPECT_TRUE(found.contains("Giulia")) << found.join(", ").toStdString();
    EXPECT_TRUE(found.contains("Bianchi"));
    EXPECT_TRUE(found.contains("@marco"));
    EXPECT_FALSE(found.contains("@hunter2")) << "a password field is never read";
    EXPECT_FALSE(found.contains("Secret"));
    setContextServices({});
    setNameTagger(nullptr);
}

} // namespace
