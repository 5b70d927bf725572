// The settings window: every tab, the configuration page with and without its advanced groups,
// the replacement editor creating, editing and failing to save, a refused shortcut, a folder
// move's outcome and an open help popover.

#include "App/AppDelegate.h"
#include "App/TextDelivery.h"
#include "Audio/AudioManager.h"
#include "Core/AppFolders.h"
#include "Core/SettingsManager.h"
#include "Platform/KeyCombination.h"
#include "ScreenshotScenes.h"
#include "Views/Kit/FolderSelectionView.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Settings/AboutView.h"
#include "Views/Settings/AppFolderGroup.h"
#include "Views/Settings/ConfigurationView.h"
#include "Views/Settings/ReplacementSheet.h"
#include "Views/Settings/ReplacementsView.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Settings/ShortcutRow.h"
#include "Views/Settings/VocabularyView.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

ScreenshotShot tab(ScreenshotContext& context, const QString& id) {
    return {openSettingsWindow(context, id)};
}

void someReplacements(ScreenshotContext& context) {
    Settings settings = context.rig().delegate->settingsManager().activeSettings();
    settings.replacements = {
        {QStringLiteral("1"), QStringLiteral("semicolon"), QStringLiteral(";")},
        {QStringLiteral("2"), QStringLiteral("Open AI"), QStringLiteral("OpenAI®")},
        {QStringLiteral("3"), QStringLiteral("link calendar"),
         QStringLiteral("https://calendar.example.com/a-rather-long-address-for-a-15-minute-meeting")},
    };
    (void)context.rig().delegate->settingsManager().saveSettings(settings);
}

ReplacementsView& replacementsPage(SettingsWindow& window) {
    return *static_cast<ReplacementsView*>(window.view()->page());
}

ConfigurationView& configurationPage(SettingsWindow& window) {
    return *static_cast<ConfigurationView*>(window.view()->page());
}

void showAdvanced() {
    ConfigurationModel::showAdvancedFeatures.write(true);
}

const ScreenshotScenes::Registration modes{"settings-modes",
                                           [](ScreenshotContext& c) { return tab(c, "modes"); }};
const ScreenshotScenes::Registration models{"settings-models",
                                            [](ScreenshotContext& c) { return tab(c, "models"); }};
const ScreenshotScenes::Registration replacementsEmpty{
    "settings-replacements-empty", [](ScreenshotContext& c) { return tab(c, "replacements"); }};
const ScreenshotScenes::Registration replacementsList{
    "settings-replacements-list", [](ScreenshotContext& c) {
        someReplacements(c);
        ScreenshotShot shot = tab(c, "replacements");
        replacementsPage(static_cast<SettingsWindow&>(*shot.window)).model().toggleExamples();
        return shot;
    }};
const ScreenshotScenes::Registration replacementsCreate{
    "settings-replacements-create", [](ScreenshotContext& c) {
        someReplacements(c);
        ScreenshotShot shot = tab(c, "replacements");
        ReplacementsModel& model = replacementsPage(static_cast<SettingsWindow&>(*shot.window)).model();
        model.createReplacement();
        model.setDraftOriginal(QStringLiteral("brb"));
        return shot;
    }};
const ScreenshotScenes::Registration replacementsEdit{
    "settings-replacements-edit", [](ScreenshotContext& c) {
        someReplacements(c);
        ScreenshotShot shot = tab(c, "replacements");
        ReplacementsView& page = replacementsPage(static_cast<SettingsWindow&>(*shot.window));
        page.model().editReplacement(page.model().replacements().at(2));
        return shot;
    }};
const ScreenshotScenes::Registration replacementsFailed{
    "settings-replacements-save-failed", [](ScreenshotContext& c) {
        ScreenshotShot shot = tab(c, "replacements");
        ReplacementsModel& model = replacementsPage(static_cast<SettingsWindow&>(*shot.window)).model();
        // The settings file cannot be replaced: a folder stands in its place.
        const auto file = c.rig().delegate->settingsManager().settingsFileURL();
        QFile::remove(*file);
        QDir().mkpath(*file);
        model.createReplacement();
        model.setDraftOriginal(QStringLiteral("brb"));
        model.setDraftWith(QStringLiteral("be right back"));
        model.save();
        return shot;
    }};
const ScreenshotScenes::Registration vocabulary{
    "settings-vocabulary", [](ScreenshotContext& c) {
        Settings settings = c.rig().delegate->settingsManager().activeSettings();
        settings.vocabulary << QStringLiteral("Kubernetes") << QStringLiteral("Anaïs Ngụyễn")
                            << QStringLiteral("GPU");
        (void)c.rig().delegate->settingsManager().saveSettings(settings);
        ScreenshotShot shot = tab(c, "vocabulary");
        static_cast<VocabularyView*>(static_cast<SettingsWindow&>(*shot.window).view()->page())
            ->model()
            .setNewWord(QStringLiteral("Parlavinetto"));
        return shot;
    }};
const ScreenshotScenes::Registration configuration{
    "settings-configuration", [](ScreenshotContext& c) { return tab(c, "configuration"); }};
const ScreenshotScenes::Registration configurationAdvanced{
    "settings-configuration-advanced", [](ScreenshotContext& c) {
        showAdvanced();
        TextDelivery::restoreClipboardEnabled.write(true);
        auto window = openSettingsWindow(c, "configuration");
        QWidget* page = wholeSettingsPage(*window);
        return ScreenshotShot{std::move(window), page};
    }};
const ScreenshotScenes::Registration shortcutRefused{
    "settings-configuration-shortcut-refused", [](ScreenshotContext& c) {
        c.rig().shortcuts->holdElsewhere(KeyCombination{49, KeyCombination::optionMask});
        auto window = openSettingsWindow(c, "configuration");
        ShortcutRow* row = configurationPage(*window).shortcutRow(QStringLiteral("toggleRecording"));
        row->recorder()->startRecording();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, QStringLiteral(" "));
        QApplication::sendEvent(row->recorder()->button(), &press);
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration folderMoved{
    "settings-configuration-folder-moved", [](ScreenshotContext& c) {
        showAdvanced();
        auto window = openSettingsWindow(c, "configuration");
        AppFolderGroup* group = configurationPage(*window).appFolderGroup();
        group->folderSelection()->click();
        if (QMessageBox* confirmation = group->confirmation()) {
            for (QAbstractButton* button : confirmation->buttons()) {
                if (button->text() == QStringLiteral("Confirm")) {
                    button->click();
                }
            }
        }
        QWidget* grab = group;
        return ScreenshotShot{std::move(window), grab};
    }};
const ScreenshotScenes::Registration folderConfirmation{
    "settings-configuration-folder-confirm", [](ScreenshotContext& c) {
        showAdvanced();
        auto window = openSettingsWindow(c, "configuration");
        AppFolderGroup* group = configurationPage(*window).appFolderGroup();
        group->folderSelection()->click();
        QWidget* grab = group->confirmation();
        return ScreenshotShot{std::move(window), grab};
    }};
const ScreenshotScenes::Registration helpPopover{
    "settings-configuration-help", [](ScreenshotContext& c) {
        auto window = openSettingsWindow(c, "configuration");
        auto* info = configurationPage(*window).findChild<InfoButtonView*>();
        info->click();
        QWidget* grab = info->popover();
        return ScreenshotShot{std::move(window), grab};
    }};
const ScreenshotScenes::Registration audio{
    "settings-audio", [](ScreenshotContext& c) {
        c.rig().backend->setSources(
            {{QStringLiteral("mic"), QStringLiteral("Built-in Microphone"), 1, {}},
             {QStringLiteral("usb"), QStringLiteral("USB Headset Microphone"), 2, {}}},
            QStringLiteral("mic"));
        c.rig().delegate->audioManager().refreshAudioInputDevices();
        return tab(c, "audio");
    }};
const ScreenshotScenes::Registration about{
    "settings-about", [](ScreenshotContext& c) {
        AboutView::websiteAddress.write(QStringLiteral("https://parlavinetto.example"));
        AboutView::communityAddress.write(QStringLiteral("https://chat.example/invite/parlavinetto"));
        AboutView::socialProfileAddress.write(QStringLiteral("https://social.example/parlavinetto"));
        AboutView::roadmapAddress.write(QStringLiteral("https://roadmap.example/parlavinetto"));
        return tab(c, "about");
    }};

} // namespace
