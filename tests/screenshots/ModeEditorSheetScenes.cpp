// The mode editor's create sheet (as it opens and with another template chosen and one under
// the pointer), the special mode's page (also saying why its language stays English), and the
// download prompt of a mode's model in each of its states: not on disk, half-way, on disk.

#include "App/AppDelegate.h"
#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Modes/ModeSettings.h"
#include "ScreenshotScenes.h"
#include "ScriptedDownloads.h"
#include "Views/Kit/SettingsSelection.h"
#include "Views/ModeEditor/CreateModeView.h"
#include "Views/ModeEditor/ModeTemplateButton.h"
#include "Views/ModeEditor/ParlaModeEditView.h"
#include "Views/ModelLibrary/ModelDownloadWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QVBoxLayout>

namespace {

// Registers scenes that build a piece of the mode editor, drive it into one state and hand it over
// to be pictured. What a scene needs on disk or in the settings is put there before the widget is
// created. The event loop is then run by hand, so that layout, queued signals and fades are done
// before the scene returns. The returned shot takes ownership of the top widget and may also point
// to a widget below it that is to be grabbed. The special mode's page works on the application's
// managers, while the download prompts bring a manager of their own with scripted downloads.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

ScreenshotShot createSheet(ScreenshotContext& context, const QString& chosen, const QString& hovered) {
    auto sheet = std::make_unique<CreateModeView>(context.rig().delegate->modeManager());
    sheet->show();
    // One pass serves both names, so one tile can be clicked and another hovered. Empty names, as
    // the plain scene passes, match no tile that has a name.
    for (ModeTemplateButton* tile : sheet->tiles()) {
        if (tile->mode().name == chosen) {
            tile->click();
        }
        if (tile->mode().name == hovered) {
            // Sent straight to the tile, so the hover look does not depend on where the real
            // pointer is.
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QApplication::sendEvent(tile, &enter);
        }
    }
    QApplication::processEvents();
    // Past the border's fade.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // A plain sleep would let the 300 ms pass without moving the fade on, since animations advance
    // in the event loop.
    while (std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
    }
    return {std::move(sheet)};
}

const ScreenshotScenes::Registration opened{
    "mode-create-sheet", [](ScreenshotContext& context) { return createSheet(context, {}, {}); }};

const ScreenshotScenes::Registration chosen{"mode-create-sheet-email-chosen", [](ScreenshotContext& context) {
                                                return createSheet(context, QStringLiteral("Email"),
                                                                   QStringLiteral("Document"));
                                            }};

// The page in a window of the settings page's size, over the application's managers.
class ParlaPageWindow : public QWidget {
public:
    explicit ParlaPageWindow(AppDelegate& delegate)
        : context_{delegate.modelManager(), delegate.modeManager(), selection_} {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ParlaModeEditView(context_));
        resize(600, 360);
    }

private:
    // Declared before context_, which is built from it: members are constructed in the order they
    // are declared.
    SettingsSelection selection_;
    ModeEditorContext context_;
};

const ScreenshotScenes::Registration parlaPage{
    "mode-parla-editor", [](ScreenshotContext& context) {
        ModeSettings::parlaModeVoiceModelID.write(Model::pvDeepgramNova2().id);
        ModeSettings::parlaModeLanguage.write(Language::german().id);
        auto window = std::make_unique<ParlaPageWindow>(*context.rig().delegate);
        window->show();
        settle();
        return ScreenshotShot{std::move(window)};
    }};

// German chosen for the special mode on an English-only voice model on disk: English stays, and
// the page says why.
const ScreenshotScenes::Registration parlaEnglishOnly{
    "mode-parla-editor-english-only", [](ScreenshotContext& context) {
        AppDelegate& delegate = *context.rig().delegate;
        // Opening a file for writing does not create its folder, so the folder has to exist first.
        QDir().mkpath(applicationSupportFolderURL());
        QFile file(Model::baseEn().localURL());
        if (file.open(QIODevice::WriteOnly)) {
            file.write("model");
        }
        // Closing flushes the bytes, so the refresh that follows finds a finished file.
        file.close();
        delegate.modelManager().refreshDownloadedModels();
        settle();
        ModeSettings::parlaModeVoiceModelID.write(Model::baseEn().id);
        auto window = std::make_unique<ParlaPageWindow>(delegate);
        window->show();
        settle();
        QComboBox* language = window->findChild<ParlaModeEditView*>()->languagePicker();
        const int german = language->findData(Language::german().id);
        language->setCurrentIndex(german);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // scene emits it to have the choice handled like a real one.
        Q_EMIT language->activated(german);
        settle();
        return ScreenshotShot{std::move(window)};
    }};

// The prompt over a manager of its own, whose downloads stop half-way.
class DownloadPromptHolder : public QWidget {
public:
    DownloadPromptHolder() : http_(std::make_shared<ScriptedDownloads>(503)), manager_(http_) {
        http_->holdAt(Model::small().fileName(), 0.5);
    }
    ModelManager& manager() { return manager_; }

private:
    std::shared_ptr<ScriptedDownloads> http_;
    ModelManager manager_;
};

enum class Progress { none, halfWay, onDisk };

ScreenshotShot downloadPrompt(Progress progress) {
    auto holder = std::make_unique<DownloadPromptHolder>();
    if (progress == Progress::onDisk) {
        QDir().mkpath(applicationSupportFolderURL());
        QFile onDisk(Model::small().localURL());
        if (onDisk.open(QIODevice::WriteOnly)) {
            onDisk.write("model");
        }
        onDisk.close();
        holder->manager().refreshDownloadedModels();
    }
    // The holder stays hidden and is the prompt's parent, so it deletes the prompt; the Window
    // flag makes the child a window of its own. Changing flags hides a widget, so that comes
    // before show.
    auto* window = new ModelDownloadWindow(holder->manager(), Model::small(), holder.get());
    window->setWindowFlag(Qt::Window);
    window->show();
    if (progress == Progress::halfWay) {
        // Started with the prompt already open; the transfer then stays at 0.5, where the holder's
        // constructor told the client to stop.
        holder->manager().downloadModel(Model::small());
    }
    settle();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
    }
    return {std::move(holder), window};
}

const ScreenshotScenes::Registration notOnDisk{
    "mode-download-prompt", [](ScreenshotContext&) { return downloadPrompt(Progress::none); }};
const ScreenshotScenes::Registration halfWay{
    "mode-download-prompt-half-way", [](ScreenshotContext&) { return downloadPrompt(Progress::halfWay); }};
const ScreenshotScenes::Registration onDisk{
    "mode-download-prompt-on-disk", [](ScreenshotContext&) { return downloadPrompt(Progress::onDisk); }};

} // namespace
