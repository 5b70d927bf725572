// The Modes tab: the list of modes with the active one marked, and the editor of an ordinary
// mode, whole, with the question before a cloud voice model, with the question a new mode asks
// before its cloud language model, with its voice model not on disk, and with a name too short.

#include "App/AppDelegate.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "ScreenshotScenes.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/ModeEditor/ModeEditView.h"
#include "Views/ModeEditor/ModesListView.h"
#include "Views/ModeEditor/PromptEditView.h"
#include "Views/ModeEditor/PromptExampleView.h"
#include "Views/ModeEditor/RecordingOptionsSection.h"
#include "Views/ModeEditor/VoiceModelSection.h"
#include "Views/Settings/SettingsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Saves two modes made from templates and makes the email one active. The template list must have
// at least four entries, as indices 1 and 3 are read without a check.
void someModes(ScreenshotContext& context) {
    ModeManager& modes = context.rig().delegate->modeManager();
    Mode email = modes.createMode(modes.templateModes().at(1));
    email.language = QStringLiteral("de");
    (void)modes.saveMode(email);
    Mode meeting = modes.createMode(modes.templateModes().at(3));
    // A long name gives the list a row that has to wrap or elide.
    meeting.name = QStringLiteral("Weekly planning meeting with the whole team");
    meeting.voiceModelID = QStringLiteral("pv-deepgram-nova-2");
    (void)modes.saveMode(meeting);
    ModeSettings::activeModeKey.write(email.key);
}

// The cast is unchecked, so the window must be showing the Modes tab. Callers open it with "modes"
// first.
ModesListView& modesPage(SettingsWindow& window) {
    return *static_cast<ModesListView*>(window.view()->page());
}

// The editor of the email mode, with its language model switched on and a prompt of two lines.
ScreenshotShot editor(ScreenshotContext& context) {
    someModes(context);
    ModeManager& modes = context.rig().delegate->modeManager();
    // Dereferenced without a check: this relies on someModes having just saved a mode under the
    // key "email".
    Mode email = *modes.loadMode(QStringLiteral("email"));
    email.languageModelEnabled = true;
    email.languageModelID = Model::pvGpt4oMini().id;
    email.prompt = QStringLiteral("Rewrite the dictation as a short, friendly email.\nSign it with my name.");
    email.literalPunctuation = true;
    (void)modes.saveMode(email);
    // The window opens after the mode is saved, so the page starts from the finished version and
    // not from the one someModes wrote.
    auto window = openSettingsWindow(context, QStringLiteral("modes"));
    modesPage(*window).select(email);
    // Lets the work queued by select() run before callers reach into the editor.
    QApplication::processEvents();
    return {std::move(window)};
}

// Unlike the editor scenes, this one selects nothing, so the window stays on the list.
const ScreenshotScenes::Registration list{"modes-list", [](ScreenshotContext& c) {
                                              someModes(c);
                                              return ScreenshotShot{
                                                  openSettingsWindow(c, QStringLiteral("modes"))};
                                          }};
// Just after a change: "Saved" beside the back button.
const ScreenshotScenes::Registration editorTop{
    "modes-editor", [](ScreenshotContext& c) {
        ScreenshotShot shot = editor(c);
        // The cast holds because editor() puts a SettingsWindow into the shot. The same goes for
        // the other scenes that start from editor().
        ModeEditView* page = modesPage(static_cast<SettingsWindow&>(*shot.window)).modeEditor();
        // A real click goes through the same signals as a user's, which is what makes the editor
        // register a change.
        page->recordingOptions()->systemAudioSwitch()->click();
        QApplication::processEvents();
        return shot;
    }};
const ScreenshotScenes::Registration editorWhole{"modes-editor-whole", [](ScreenshotContext& c) {
                                                     ScreenshotShot shot = editor(c);
                                                     auto& window =
                                                         static_cast<SettingsWindow&>(*shot.window);
                                                     ModeEditView* page = modesPage(window).modeEditor();
                                                     // The widget inside the scroll view has the full
                                                     // height of the content, so the picture also
                                                     // includes what is scrolled out of sight in the
                                                     // window.
                                                     shot.grab =
                                                         page->findChild<SettingsScrollView*>()->widget();
                                                     return shot;
                                                 }};
const ScreenshotScenes::Registration cloudQuestion{
    "modes-editor-cloud-question", [](ScreenshotContext& c) {
        ScreenshotShot shot = editor(c);
        ModeEditView* page = modesPage(static_cast<SettingsWindow&>(*shot.window)).modeEditor();
        QComboBox* models = page->voiceModelSection()->modelPopUp();
        const int nova = models->findData(QStringLiteral("pv-deepgram-nova-2"));
        // QComboBox emits activated for a choice made by the user and not for one made in code, so
        // the signal is sent by hand. The index of the combo box itself is left as it was.
        Q_EMIT models->activated(nova);
        QApplication::processEvents();
        // Read after the events have run, and grabbed in place of the window so that the picture
        // is of the question.
        shot.grab = page->openAlert();
        return shot;
    }};

// The prompt editor in the settings window: a long prompt and examples, each open with long texts.
const ScreenshotScenes::Registration promptFace{
    "modes-editor-prompt-face", [](ScreenshotContext& c) {
        ModeManager& modes = c.rig().delegate->modeManager();
        Mode mode = modes.createMode(longName(QStringLiteral("Weekly planning")));
        mode.languageModelEnabled = true;
        mode.languageModelID = Model::pvGpt4oMini().id;
        mode.prompt = longText(1500);
        mode.contextFromClipboard = true;
        // Four examples whose inputs are asked for at 300, 400, 500 and 600, all with outputs of
        // 500, so the rows differ in height.
        for (int index = 0; index < 4; ++index) {
            mode.promptExamples.push_back(PromptExample(longText(300 + 100 * index), longText(500)));
        }
        (void)modes.saveMode(mode);
        auto window = openSettingsWindow(c, QStringLiteral("modes"));
        modesPage(*window).select(mode);
        QApplication::processEvents();
        ModeEditView* page = modesPage(*window).modeEditor();
        // The prompt editor has to be open before the lookup below, which uses the result of
        // findChild without a null check.
        page->openPromptEditor();
        for (PromptExampleView* row : page->findChild<PromptEditView*>()->exampleRows()) {
            row->setExpanded(true);
        }
        // Opening the rows changes their heights; the queued layout work runs here, before the
        // window is handed over.
        QApplication::processEvents();
        return ScreenshotShot{std::move(window)};
    }};

const ScreenshotScenes::Registration createdQuestion{
    "modes-created-cloud-question", [](ScreenshotContext& c) {
        auto window = openSettingsWindow(c, QStringLiteral("modes"));
        modesPage(*window).createMeetingMode();
        QApplication::processEvents();
        // Fetched before the window is moved. The members of the braces below are evaluated left
        // to right, so reading `window` there would find it already empty.
        QWidget* grab = modesPage(*window).modeEditor()->openAlert();
        return ScreenshotShot{std::move(window), grab};
    }};

// German on an English-only model that is on disk: its multilingual twin is not.
const ScreenshotScenes::Registration modelNotDownloaded{
    "modes-editor-model-not-downloaded", [](ScreenshotContext& c) {
        // The order matters: the file is written and closed, the manager looks at the disk again,
        // and only then does the window open, so the editor sees the model as present.
        AppDelegate& delegate = *c.rig().delegate;
        QFile file(Model::baseEn().localURL());
        if (file.open(QIODevice::WriteOnly)) {
            file.write("model");
        }
        file.close();
        delegate.modelManager().refreshDownloadedModels();
        // Gives the manager time to finish its look at the disk before a mode is made from the
        // template.
        settleScene(100);
        ModeManager& modes = delegate.modeManager();
        Mode mode = modes.createMode(modes.templateModes().at(0));
        (void)modes.saveMode(mode);
        auto window = openSettingsWindow(c, QStringLiteral("modes"));
        modesPage(*window).select(mode);
        QApplication::processEvents();
        ModeEditView* page = modesPage(*window).modeEditor();
        QComboBox* language = page->voiceModelSection()->languagePopUp();
        const int german = language->findData(QStringLiteral("de"));
        // Both steps are needed to act like a user's choice: the first changes what the combo box
        // shows, and the second sends the signal that setCurrentIndex does not.
        language->setCurrentIndex(german);
        Q_EMIT language->activated(german);
        QApplication::processEvents();
        // The section may lie below the visible part of the editor, and the picture is of the
        // window as it stands.
        page->findChild<SettingsScrollView*>()->ensureWidgetVisible(page->voiceModelSection());
        return ScreenshotShot{std::move(window)};
    }};

const ScreenshotScenes::Registration shortName{
    "modes-editor-short-name", [](ScreenshotContext& c) {
        ScreenshotShot shot = editor(c);
        ModeEditView* page = modesPage(static_cast<SettingsWindow&>(*shot.window)).modeEditor();
        page->nameField()->setFocus();
        // With the whole name selected, the key press below replaces it instead of adding to it.
        page->nameField()->selectAll();
        // A thumb with a skin tone is one character to the reader but two code points, and four
        // UTF-16 units in a QString. A check by size() would see four, so the scene shows that the
        // name is judged too short by what the reader sees. No single key types it, so the event
        // carries it as text.
        QKeyEvent thumb(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("👍🏽"));
        QApplication::sendEvent(page->nameField(), &thumb);
        QApplication::processEvents();
        return shot;
    }};

// The longest content: 30 modes with names of 60 characters; a mode of such a name with a long
// prompt and a custom language model of such a name.
const ScreenshotScenes::Registration manyModes{
    "modes-list-thirty", [](ScreenshotContext& c) {
        ModeManager& modes = c.rig().delegate->modeManager();
        // The number in the name keeps the thirty modes distinct.
        for (int index = 1; index <= 30; ++index) {
            (void)modes.saveMode(modes.createMode(longName(QStringLiteral("Mode %1").arg(index))));
        }
        return ScreenshotShot{openSettingsWindow(c, QStringLiteral("modes"))};
    }};
const ScreenshotScenes::Registration longEditor{
    "modes-editor-long", [](ScreenshotContext& c) {
        AppDelegate& delegate = *c.rig().delegate;
        const QString modelID = QStringLiteral("5D2C6F3A-0000-4000-8000-000000000001");
        (void)delegate.modelManager().saveModelConfiguration(
            {modelID, longName(QStringLiteral("Team language model")), QStringLiteral("openai"),
             QStringLiteral("gpt-4o"), QString()});
        ModeManager& modes = delegate.modeManager();
        Mode mode = modes.createMode(longName(QStringLiteral("Weekly planning")));
        mode.languageModelEnabled = true;
        mode.languageModelID = modelID;
        mode.prompt = longText(1000);
        (void)modes.saveMode(mode);
        auto window = openSettingsWindow(c, QStringLiteral("modes"));
        // Selects the mode just saved, which opens its editor; the events then run so that the
        // long texts are laid out before the shot is returned.
        modesPage(*window).select(mode);
        QApplication::processEvents();
        return ScreenshotShot{std::move(window)};
    }};

} // namespace
