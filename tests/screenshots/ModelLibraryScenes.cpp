// The model library: the voice and the language pane of the settings window (also with 30 added
// models of 60-character names, at the screen's size and at the narrowest), cards in each
// download state (one downloading, one on disk, one whose download failed), the delete alert of a
// model that shares its name with another, the custom-model sheet after a failed test, and the
// download window after a failed download.

#include "App/AppDelegate.h"
#include "Core/Alerts.h"
#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "ScreenshotScenes.h"
#include "ScriptedDownloads.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SettingsSelection.h"
#include "Views/ModelLibrary/ModelCardElements.h"
#include "Views/ModelLibrary/ModelCards.h"
#include "Views/ModelLibrary/ModelCreateView.h"
#include "Views/ModelLibrary/ModelDownloadWindow.h"
#include "Views/ModelLibrary/ModelsView.h"
#include "Views/Settings/SettingsWindow.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Registers pictures of the model library, taken either from the settings window over the
// application's model manager or from a widget over a manager whose downloads the scene scripts.
// Models and files are put in place before the view is built, so that the cards start from them;
// clicks and downloads follow once it is there. Pending events are run before a whole page or an
// alert is looked up, since earlier calls may have queued work that changes it. The shot owns the
// window, and its second member, where given, points to the widget to grab.
std::unique_ptr<SettingsWindow> modelsWindow(ScreenshotContext& context) {
    return openSettingsWindow(context, QStringLiteral("models"));
}

// Several passes, because handling one event can post another, such as a layout request after a
// text change. Nothing waits here: a timer that is not yet due stays unfired.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// A window holding a pane over a manager of its own, whose downloads the scene scripts.
class OwnManagerWindow : public QWidget {
public:
    // The manager and the scene share the one client, so a hold set through http() governs the
    // downloads started through manager(). http_ is declared first because manager_ is constructed
    // from it.
    OwnManagerWindow() : http_(std::make_shared<ScriptedDownloads>(503)), manager_(http_) {}
    ScriptedDownloads& http() { return *http_; }
    ModelManager& manager() { return manager_; }
    SettingsSelection& selection() { return selection_; }

private:
    std::shared_ptr<ScriptedDownloads> http_;
    ModelManager manager_;
    SettingsSelection selection_;
};

const ScreenshotScenes::Registration voicePane{"models-voice", [](ScreenshotContext& c) {
                                                   auto window = modelsWindow(c);
                                                   settle();
                                                   // Looked up before the return, where window is moved
                                                   // from and can no longer be dereferenced.
                                                   QWidget* page = wholeSettingsPage(*window);
                                                   return ScreenshotShot{std::move(window), page};
                                               }};

const ScreenshotScenes::Registration languagePane{
    "models-language", [](ScreenshotContext& c) {
        ModelManager& models = c.rig().delegate->modelManager();
        (void)models.saveModelConfiguration({QStringLiteral("5D2C6F3A-0000-4000-8000-000000000001"),
                                             QStringLiteral("Team GPT-4o"), QStringLiteral("openai"),
                                             QStringLiteral("gpt-4o"), QString()});
        auto window = modelsWindow(c);
        // The switch to language models is made in the open window, so the settle below has to
        // come before the page is looked up.
        window->view()->selection().setShowVoiceModels(false);
        settle();
        QWidget* page = wholeSettingsPage(*window);
        return ScreenshotShot{std::move(window), page};
    }};

// Thirty cloud models the user added, each with a 60-character name.
void manyLongNamedModels(ScreenshotContext& context) {
    ModelManager& models = context.rig().delegate->modelManager();
    // Ids end in 00 to 29 and names count from 01 to 30, so both stay distinct; even i goes to
    // openai and odd i to groq, fifteen of each.
    for (int i = 0; i < 30; ++i) {
        QString name = QStringLiteral("Team model %1 for the quarterly reports of the finance")
                           .arg(i + 1, 2, 10, QLatin1Char('0'));
        // With its two-digit number the name has 54 characters, and six x fill it to 60. The true
        // would cut a longer text to the same length.
        name = name.leftJustified(60, u'x', true);
        (void)models.saveModelConfiguration(
            {QStringLiteral("5D2C6F3A-0000-4000-8000-0000000001%1").arg(i, 2, 10, QLatin1Char('0')), name,
             i % 2 ? QStringLiteral("groq") : QStringLiteral("openai"),
             longName(QStringLiteral("gpt-4o-%1").arg(i + 1)), QString()});
    }
}

const ScreenshotScenes::Registration manyModels{"models-language-thirty-long-names",
                                                [](ScreenshotContext& c) {
                                                    manyLongNamedModels(c);
                                                    auto window = modelsWindow(c);
                                                    window->view()->selection().setShowVoiceModels(false);
                                                    settle();
                                                    QWidget* page = wholeSettingsPage(*window);
                                                    return ScreenshotShot{std::move(window), page};
                                                }};

const ScreenshotScenes::Registration manyModelsNarrow{
    "models-language-thirty-long-names-narrowest", [](ScreenshotContext& c) {
        manyLongNamedModels(c);
        auto window = modelsWindow(c);
        window->view()->selection().setShowVoiceModels(false);
        // The smallest size the window's layout asks for; the settle after it lays the cards out
        // anew at that width.
        window->resize(window->minimumSizeHint());
        settle();
        return ScreenshotShot{std::move(window)};
    }};

const ScreenshotScenes::Registration deleteAlert{
    "models-delete-alert", [](ScreenshotContext& c) {
        QFile onDisk(Model::tinyEn().localURL());
        if (onDisk.open(QIODevice::WriteOnly)) {
            onDisk.write("model");
        }
        onDisk.close();
        c.rig().delegate->modelManager().refreshDownloadedModels();
        auto window = modelsWindow(c);
        settle();
        // Stays the whole window if no alert comes up, so the scene yields a picture either way.
        QWidget* grab = window.get();
        for (ModelCard* card : window->findChildren<ModelCard*>()) {
            // Matched by id, since the model's name is not unique.
            if (card->model().id == Model::tinyEn().id) {
                card->control()->click();
                settle();
                if (card->deleteAlert()) {
                    grab = card->deleteAlert();
                }
            }
        }
        return ScreenshotShot{std::move(window), grab};
    }};

const ScreenshotScenes::Registration cardStates{
    "models-card-downloading", [](ScreenshotContext&) {
        auto window = std::make_unique<OwnManagerWindow>();
        // Set before the download starts: base is to stop at 42 percent. small gets no hold and
        // runs into the client's failure, while tiny is found on disk, which gives the three card
        // states in one picture.
        window->http().holdAt(Model::base().fileName(), 0.42);
        QFile onDisk(Model::tiny().localURL());
        if (onDisk.open(QIODevice::WriteOnly)) {
            onDisk.write("model");
        }
        onDisk.close();
        window->manager().refreshDownloadedModels();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ModelsView(window->manager(), window->selection(), &window->http()));
        window->resize(600, 760);
        window->show();
        window->manager().downloadModel(Model::base());
        window->manager().downloadModel(Model::small());
        settle();
        return ScreenshotShot{std::move(window)};
    }};

const ScreenshotScenes::Registration sheet{"models-sheet", [](ScreenshotContext& c) {
                                               auto window = modelsWindow(c);
                                               auto* pane = qobject_cast<ModelsView*>(window->view()->page());
                                               pane->openCreateSheet();
                                               // The sheet is asked for after it has been opened;
                                               // clicking its primary button with a key filled in
                                               // runs the test that fails.
                                               ModelCreateView* created = pane->createSheet();
                                               created->keyField()->setText(
                                                   QStringLiteral("sk-not-a-real-key"));
                                               created->primaryButton()->click();
                                               settle();
                                               return ScreenshotShot{std::move(window), created};
                                           }};

// The download window after a failure, at the size it opens with or at its smallest.
ScreenshotShot failedDownload(bool smallest) {
    // The holder is never shown; it carries the manager and is the parent that deletes the
    // download window, which the Window flag turns into a separate top-level window.
    auto holder = std::make_unique<OwnManagerWindow>();
    auto* window = new ModelDownloadWindow(holder->manager(), Model::small(), holder.get());
    window->setWindowFlag(Qt::Window);
    window->show();
    holder->manager().downloadModel(Model::small());
    settle();
    if (smallest) {
        // Read after the failure has been laid out, so that the minimum can account for the
        // message; the second settle fits the contents to the new size.
        window->resize(window->minimumSize());
        settle();
    }
    return ScreenshotShot{std::move(holder), window};
}

const ScreenshotScenes::Registration downloadWindow{"model-download-failed",
                                                    [](ScreenshotContext&) { return failedDownload(false); }};
const ScreenshotScenes::Registration downloadWindowSmallest{
    "model-download-failed-smallest", [](ScreenshotContext&) { return failedDownload(true); }};

} // namespace
