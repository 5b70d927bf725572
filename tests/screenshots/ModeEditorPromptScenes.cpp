// The prompt editor of a mode, with examples (one open) and without, one example card open with
// long texts, and "Activate when using" with applications and websites: its buttons, its
// application picker open, and its site field refusing a site already in the list.

#include "App/AppDelegate.h"
#include "Modes/ModeManager.h"
#include "ScreenshotScenes.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/WindowFit.h"
#include "Views/ModeEditor/ActivationView.h"
#include "Views/ModeEditor/AppSelectionPicker.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"
#include "Views/ModeEditor/PromptEditView.h"
#include "Views/ModeEditor/PromptExampleView.h"
#include "Views/ModeEditor/SiteSelectionField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The mode shared by the prompt and activation scenes. With examples it has three: a short one, a
// longer one and an empty one.
Mode emailMode(bool withExamples) {
    Mode mode;
    mode.key = QStringLiteral("email");
    mode.name = QStringLiteral("Email");
    mode.languageModelEnabled = true;
    mode.prompt =
        QStringLiteral("Rewrite the dictation as a short, friendly email. Keep the names and numbers as "
                       "they were said; do not add a subject line.");
    mode.contextFromClipboard = true;
    if (withExamples) {
        mode.promptExamples = {
            PromptExample(
                QStringLiteral("hi ada thanks for the notes see you thursday at ten"),
                QStringLiteral("Hi Ada,\n\nThanks for the notes. See you on Thursday at 10.\n\nBest")),
            PromptExample(
                QStringLiteral("tell the team the release moves to next week because the installer still "
                               "fails on older laptops"),
                QStringLiteral("Hi team,\n\nThe release moves to next week: the installer still fails on "
                               "older laptops.")),
            PromptExample(QString(), QString()),
        };
    }
    // Both names are also among those installApplications lists, so the chosen applications exist
    // in the fake workspace.
    mode.activationApps = {QStringLiteral("Mail"), QStringLiteral("Fixture Notes")};
    // The refused-site scene types the first of these again in other letter case, so changing it
    // here means changing it there.
    mode.activationSites = {QStringLiteral("mail.example.com"), QStringLiteral("outlook.example.org/inbox")};
    return mode;
}

// A window of the page's width that owns the working copy of the mode shown in it.
struct EditorHost {
    std::unique_ptr<QWidget> window;
    // Both pointers belong to `window` as its children and are valid for as long as it lives.
    ModeWorkingCopy* copy;
    QVBoxLayout* layout;
};

// Saves the mode before making the working copy, so the manager already knows the mode that is
// being edited. The fixed width makes the later height depend on the content alone.
EditorHost host(ScreenshotContext& context, const Mode& mode, int width) {
    ModeManager& modes = context.rig().delegate->modeManager();
    (void)modes.saveMode(mode);
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* copy = new ModeWorkingCopy(modes, mode, window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    window->setFixedWidth(width);
    return {std::move(window), copy, layout};
}

// The page at the height its content needs at its width (wrapped texts included, as they are
// laid out once shown), in a window that scrolls it where the screen is lower, as the settings
// window's pages scroll; the picture shows the whole page.
ScreenshotShot finished(EditorHost& editor) {
    // setWidget below takes ownership of the page, so the unique_ptr has to give it up first.
    // After this, editor.window is null and the host must not be used to build anything more.
    QWidget* page = editor.window.release();
    // The page has to hold all its content by now, since the window is sized from this result.
    page->adjustSize();
    auto window = std::make_unique<QScrollArea>();
    window->setFrameShape(QFrame::NoFrame);
    window->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window->setWidgetResizable(true);
    window->setWidget(page);
    // The width of the vertical bar is added to the page's own. Without it, a page fixed at 640
    // would lose part of its right edge to the bar on a screen too low for it, and the horizontal
    // bar is switched off.
    WindowFit::resizeToFit(window.get(),
                           page->size() + QSize(window->verticalScrollBar()->sizeHint().width(), 0));
    window->show();
    return {std::move(window), page};
}

ScreenshotShot promptEditor(ScreenshotContext& context, bool withExamples) {
    EditorHost editor = host(context, emailMode(withExamples), 640);
    auto* page = new PromptEditView(*editor.copy, editor.window.get());
    editor.layout->addWidget(page);
    if (withExamples) {
        // The second of the three examples. It is opened before finished() measures the page, so
        // the height includes its fields; without examples there is no such row to index.
        page->exampleRows()[1]->setExpanded(true);
    }
    return finished(editor);
}

// The lambda builds the page when the scene is made, not when this object is constructed, because
// it needs a context.
const ScreenshotScenes::Registration promptWithExamples{
    "mode-editor-prompt", [](ScreenshotContext& c) { return promptEditor(c, true); }};
const ScreenshotScenes::Registration promptWithoutExamples{
    "mode-editor-prompt-empty", [](ScreenshotContext& c) { return promptEditor(c, false); }};

// The same long input on two cards, one collapsed and one open, so the shortened form can be
// compared with the full one. The input holds a line break, which the collapsed card has to cope
// with as well.
const ScreenshotScenes::Registration exampleCard{
    "mode-editor-prompt-example", [](ScreenshotContext&) {
        auto window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        window->setFixedWidth(600);
        auto* layout = new QVBoxLayout(window.get());
        const QString longInput = QStringLiteral("so the thing is we need the quarterly numbers by friday "
                                                 "otherwise the board meeting moves again and "
                                                 "nobody wants that\nalso ask about the parking");
        auto* collapsed =
            new PromptExampleView(PromptExample(longInput, QStringLiteral("Short.")), window.get());
        auto* open = new PromptExampleView(
            PromptExample(longInput,
                          QStringLiteral("We need the quarterly numbers by Friday; otherwise the board "
                                         "meeting moves again.\n\nCould you also ask about parking?")),
            window.get());
        open->setExpanded(true);
        layout->addWidget(collapsed);
        layout->addWidget(open);
        // Comes after the second card is opened and both are in the layout, so the height covers
        // the open texts.
        window->adjustSize();
        window->show();
        return ScreenshotShot{std::move(window)};
    }};

// Fills the fake workspace with awkward names: they are out of order, one is in lower case, one
// begins with an accented letter and Mail appears twice. All share one path, so the path cannot
// tell them apart.
void installApplications(ScreenshotContext& context) {
    FakeWorkspace& workspace = *context.rig().workspace;
    workspace.icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    for (const char* name : {"Terminal", "Fixture Notes", "Mail", "archive", "Calculator", "Éditeur de texte",
                             "Web Browser", "Mail"}) {
        workspace.installed.push_back(
            {QString::fromUtf8(name), QStringLiteral("/usr/share/applications/x.desktop")});
    }
}

// "Activate when using" in the given state; `view` is the editor.
EditorHost activationEditor(ScreenshotContext& context, ActivationView::DisplayState state,
                            ActivationView*& view) {
    // Done before the view exists, so the applications are there whenever the view asks the
    // workspace for them.
    installApplications(context);
    EditorHost editor = host(context, emailMode(false), 560);
    view = new ActivationView(*editor.copy, editor.window.get());
    view->setDisplayState(state);
    editor.layout->addWidget(view);
    return editor;
}

// `view` is a child of the host's window and moves with it into the shot; the local pointer is
// needed only for the call.
ScreenshotShot activationScene(ScreenshotContext& context, ActivationView::DisplayState state) {
    ActivationView* view = nullptr;
    EditorHost editor = activationEditor(context, state, view);
    return finished(editor);
}

const ScreenshotScenes::Registration activation{
    "mode-editor-activation",
    [](ScreenshotContext& c) { return activationScene(c, ActivationView::DisplayState::none); }};
const ScreenshotScenes::Registration activationApplications{
    "mode-editor-activation-app",
    [](ScreenshotContext& c) { return activationScene(c, ActivationView::DisplayState::app); }};

const ScreenshotScenes::Registration activationSiteRefused{
    "mode-editor-activation-site", [](ScreenshotContext& c) {
        ActivationView* view = nullptr;
        EditorHost editor = activationEditor(c, ActivationView::DisplayState::site, view);
        // Differs from mail.example.com in the mode's list by its capitals alone, so the refusal
        // also shows that letter case is ignored.
        QTest::keyClicks(view->siteField()->field(), QStringLiteral("Mail.Example.com"));
        QTest::keyClick(view->siteField()->field(), Qt::Key_Return);
        // Runs after the keys, so that whatever the field shows in answer is part of the measured
        // height.
        return finished(editor);
    }};

const ScreenshotScenes::Registration activationPicker{
    "mode-editor-activation-picker", [](ScreenshotContext& c) {
        ActivationView* view = nullptr;
        EditorHost editor = activationEditor(c, ActivationView::DisplayState::app, view);
        // The window has to be on screen before the list opens, as the list is placed relative to
        // its combo box.
        ScreenshotShot shot = finished(editor);
        QComboBox* popUp = view->picker()->popUp();
        popUp->showPopup();
        // The open list is a top-level window of its own and would not appear in a picture of the
        // page, which finished() had set as the thing to grab.
        shot.grab = popUp->view()->window();
        return shot;
    }};

} // namespace
