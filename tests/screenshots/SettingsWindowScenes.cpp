// The settings window: every tab, the configuration page with and without its advanced groups,
// the replacement editor creating, editing and failing to save, a refused shortcut, a folder
// move's outcome (also to a 200-character path, at the screen's size and at the narrowest), the
// accessibility switch off, on and failed, an open help popover, and the audio page with an
// unplugged microphone and two inputs of one name.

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
#include "Views/Kit/SwitchButton.h"
#include "Views/Settings/AboutView.h"
#include "Views/Settings/AccessibilityRow.h"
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
#include <QScrollBar>

namespace {

// Leaves the shot's grab pointer null, so the whole window is captured.
ScreenshotShot tab(ScreenshotContext& context, const QString& id) {
    return {openSettingsWindow(context, id)};
}

// Call it before opening the window, so that the page is built from the saved list. The first use
// of rig() in here also launches the application. The third entry carries a long address without
// spaces, which tests how a row and the editor cope with text that has no place to wrap.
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
    // The cast is unchecked, so it holds just while the window is on the replacements tab.
    return *static_cast<ReplacementsView*>(window.view()->page());
}

ConfigurationView& configurationPage(SettingsWindow& window) {
    // Valid for a window opened on the configuration tab, for the same reason as replacementsPage.
    return *static_cast<ConfigurationView*>(window.view()->page());
}

void showAdvanced() {
    // The scenes call this before they open the window, so the page is built with the advanced
    // groups in place.
    ConfigurationModel::showAdvancedFeatures.write(true);
}

// A chosen folder 200 characters long, without a space to break at.
QString longFolder(ScreenshotContext& context) {
    QString folder = context.home() + u'/';
    // Fills the path up with one run of letters and turns the letter at index 100 into a slash.
    // With a home of 30 characters the run has 168, which become two folder names of 100 and 67. A
    // home so long that the run has 100 letters or fewer would leave it as a single name.
    folder += QString(200 - folder.size() - 1, u'x').replace(100, 1, u'/');
    QDir().mkpath(folder);
    return folder;
}

// The configuration page with the advanced groups, after the folder chooser answered `folder`
// and the user confirmed the move.
std::unique_ptr<SettingsWindow> movedTo(ScreenshotContext& context, const QString& folder) {
    showAdvanced();
    // The chooser is replaced before the window exists, and both lambdas copy the folder, since
    // they outlive this function's arguments.
    auto window = openSettingsWindow(context, "configuration", [folder](SettingsContext& settings) {
        settings.desktop.chooseFolder = [folder](QWidget*, const QString&) { return std::optional(folder); };
    });
    AppFolderGroup* group = configurationPage(*window).appFolderGroup();
    group->folderSelection()->click();
    // Without an open confirmation nothing is pressed, and the window comes back as the click left
    // it.
    if (QMessageBox* confirmation = group->confirmation()) {
        for (QAbstractButton* button : confirmation->buttons()) {
            // The button is found by its label. If the label changes, no button matches and the
            // confirmation stays open with the move not made.
            if (button->text() == QStringLiteral("Confirm")) {
                button->click();
            }
        }
    }
    // Lets events queued by the click run before the caller measures, scrolls or resizes.
    QApplication::processEvents();
    return window;
}

// Scrolls the page down to the widget, keeping its leading edge in view.
void scrollTo(SettingsWindow& window, QWidget* widget) {
    if (auto* scroll = window.view()->page()->findChild<SettingsScrollView*>()) {
        // Maps the widget's top left corner into the scrolled content: a widget 640 pixels down
        // gives a scroll value of 640, which puts it at the top of the view. The scroll bar limits
        // the value to its range, so a widget near the end sits lower. The position is that of the
        // current layout, so pending layout changes have to be processed first.
        scroll->verticalScrollBar()->setValue(widget->mapTo(scroll->widget(), QPoint(0, 0)).y());
    }
}

// From here on, constructing each object is what registers its scene, before main starts. Within
// this file the scenes are rendered in the order they are declared. The name becomes the start of
// the file name, so two scenes with one name would overwrite each other's pictures.
const ScreenshotScenes::Registration modes{"settings-modes",
                                           [](ScreenshotContext& c) { return tab(c, "modes"); }};
const ScreenshotScenes::Registration models{"settings-models",
                                            [](ScreenshotContext& c) { return tab(c, "models"); }};
// Saves nothing beforehand, so the page shows the replacements of a new home.
const ScreenshotScenes::Registration replacementsEmpty{
    "settings-replacements-empty", [](ScreenshotContext& c) { return tab(c, "replacements"); }};
const ScreenshotScenes::Registration replacementsList{
    "settings-replacements-list", [](ScreenshotContext& c) {
        someReplacements(c);
        ScreenshotShot shot = tab(c, "replacements");
        // The shot holds the window as a plain QWidget; the downcast is valid because tab() has
        // just put a SettingsWindow there. The examples are toggled on the open page, after the
        // window is shown.
        replacementsPage(static_cast<SettingsWindow&>(*shot.window)).model().toggleExamples();
        return shot;
    }};
const ScreenshotScenes::Registration replacementsCreate{
    "settings-replacements-create", [](ScreenshotContext& c) {
        someReplacements(c);
        ScreenshotShot shot = tab(c, "replacements");
        ReplacementsModel& model = replacementsPage(static_cast<SettingsWindow&>(*shot.window)).model();
        model.createReplacement();
        // Just the original text is given, so the editor is pictured half filled in.
        model.setDraftOriginal(QStringLiteral("brb"));
        return shot;
    }};
const ScreenshotScenes::Registration replacementsEdit{
    "settings-replacements-edit", [](ScreenshotContext& c) {
        someReplacements(c);
        ScreenshotShot shot = tab(c, "replacements");
        ReplacementsView& page = replacementsPage(static_cast<SettingsWindow&>(*shot.window));
        // Depends on someReplacements having run: at(2) needs three entries. In the saved order
        // this is the calendar link, whose long address fills the editor.
        page.model().editReplacement(page.model().replacements().at(2));
        return shot;
    }};
const ScreenshotScenes::Registration replacementsEditNarrowest{
    "settings-replacements-edit-narrowest", [](ScreenshotContext& c) {
        someReplacements(c);
        ScreenshotShot shot = tab(c, "replacements");
        // Narrowed before the editor opens, so that the editor has to fit itself into the smallest
        // window.
        shot.window->resize(shot.window->minimumSizeHint());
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
        // The file has to go first, because a folder cannot be created at a path that a file
        // occupies. This happens after the window has opened, so the application has already
        // launched normally and the obstacle meets the save below.
        QFile::remove(*file);
        QDir().mkpath(*file);
        model.createReplacement();
        model.setDraftOriginal(QStringLiteral("brb"));
        // Both texts are filled in, unlike in the create scene, so that an incomplete draft is no
        // reason for the save to stop early.
        model.setDraftWith(QStringLiteral("be right back"));
        model.save();
        return shot;
    }};
const ScreenshotScenes::Registration vocabulary{
    "settings-vocabulary", [](ScreenshotContext& c) {
        Settings settings = c.rig().delegate->settingsManager().activeSettings();
        // Appends to the active vocabulary rather than replacing it. The words cover a plain name,
        // letters with stacked accents, which need more height, and an acronym.
        settings.vocabulary << QStringLiteral("Kubernetes") << QStringLiteral("Anaïs Ngụyễn")
                            << QStringLiteral("GPU");
        (void)c.rig().delegate->settingsManager().saveSettings(settings);
        ScreenshotShot shot = tab(c, "vocabulary");
        // Goes into the open page's model and not into the settings saved above, so this word is
        // pictured as input rather than as a saved entry.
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
        // Fetched before the return, because the braces are evaluated left to right and window is
        // already empty after the move. The pointer stays valid, since moving the unique_ptr hands
        // over the widget without relocating it. The other scenes that grab part of a window
        // follow the same order.
        QWidget* page = wholeSettingsPage(*window);
        return ScreenshotShot{std::move(window), page};
    }};
const ScreenshotScenes::Registration shortcutRefused{
    "settings-configuration-shortcut-refused", [](ScreenshotContext& c) {
        // Has to describe the same combination as the key press sent below; otherwise the recorder
        // would find nothing to refuse. Change the two together.
        c.rig().shortcuts->holdElsewhere(KeyCombination{49, KeyCombination::optionMask});
        auto window = openSettingsWindow(c, "configuration");
        ShortcutRow* row = configurationPage(*window).shortcutRow(QStringLiteral("toggleRecording"));
        // Recording has to be on before the key arrives, or the button would treat the press as
        // ordinary input.
        row->recorder()->startRecording();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, QStringLiteral(" "));
        // sendEvent delivers at once and does not take ownership, which is why the event can live
        // on the stack. It goes straight to the button, so the scene does not depend on keyboard
        // focus.
        QApplication::sendEvent(row->recorder()->button(), &press);
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration folderMoved{
    "settings-configuration-folder-moved", [](ScreenshotContext& c) {
        // This is the folder that the context's constructor has already created. The chooser
        // installed by movedTo gives the same answer as the default one.
        auto window = movedTo(c, c.chosenFolder());
        QWidget* grab = configurationPage(*window).appFolderGroup();
        return ScreenshotShot{std::move(window), grab};
    }};
const ScreenshotScenes::Registration folderMovedLongPath{
    "settings-configuration-folder-moved-path-without-spaces", [](ScreenshotContext& c) {
        auto window = movedTo(c, longFolder(c));
        // Scrolled after the move, since the outcome shown in the group can change the layout. The
        // whole window is captured here, to show how the long path fits at the usual size.
        scrollTo(*window, configurationPage(*window).appFolderGroup());
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration folderMovedLongPathNarrow{
    "settings-configuration-folder-moved-path-without-spaces-narrowest", [](ScreenshotContext& c) {
        auto window = movedTo(c, longFolder(c));
        window->resize(window->minimumSizeHint());
        // The new width is laid out first. Wrapped text moves the group down and changes the
        // scroll range, so a position taken before this would be out of date.
        QApplication::processEvents();
        scrollTo(*window, configurationPage(*window).appFolderGroup());
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration folderConfirmLongPath{
    "settings-configuration-folder-confirm-path-without-spaces", [](ScreenshotContext& c) {
        // Takes the same steps as movedTo but stops after the chooser has answered, leaving the
        // confirmation unanswered for the picture.
        showAdvanced();
        const QString folder = longFolder(c);
        auto window = openSettingsWindow(c, "configuration", [folder](SettingsContext& settings) {
            settings.desktop.chooseFolder = [folder](QWidget*, const QString&) {
                return std::optional(folder);
            };
        });
        AppFolderGroup* group = configurationPage(*window).appFolderGroup();
        group->folderSelection()->click();
        // If no confirmation opened, this is null and the picture shows the whole window instead.
        QWidget* grab = group->confirmation();
        return ScreenshotShot{std::move(window), grab};
    }};
const ScreenshotScenes::Registration accessibilityOn{
    "settings-configuration-accessibility-on", [](ScreenshotContext& c) {
        auto window = openSettingsWindow(c, "configuration", [](SettingsContext& settings) {
            // Replaces the default answer of false, so the switch is on from the start without
            // being clicked.
            settings.accessibilityState = [] { return std::optional<bool>(true); };
        });
        return ScreenshotShot{std::move(window)};
    }};
const ScreenshotScenes::Registration accessibilityFailed{
    "settings-configuration-accessibility-failed", [](ScreenshotContext& c) {
        auto window = openSettingsWindow(c, "configuration", [](SettingsContext& settings) {
            // Replaces the short default error with a long one, which shows how the row copes with
            // a real message. The state still reads off, so the click below is an attempt to turn
            // it on.
            settings.turnOnAccessibility = [] {
                return Result<void, QString>(fail(
                    QStringLiteral("The command gsettings could not be started: No such file or directory")));
            };
        });
        AccessibilityRow* row = configurationPage(*window).accessibilityRow();
        row->switchButton()->click();
        // Grabs the widget around the row, so the picture keeps the row's surroundings.
        return ScreenshotShot{std::move(window), row->parentWidget()};
    }};
const ScreenshotScenes::Registration folderConfirmation{
    "settings-configuration-folder-confirm", [](ScreenshotContext& c) {
        showAdvanced();
        // No adjustment is needed: the default chooser answers with the context's own folder,
        // whose name contains a space, in contrast to the scene with the unbroken path.
        auto window = openSettingsWindow(c, "configuration");
        AppFolderGroup* group = configurationPage(*window).appFolderGroup();
        group->folderSelection()->click();
        QWidget* grab = group->confirmation();
        return ScreenshotShot{std::move(window), grab};
    }};
const ScreenshotScenes::Registration helpPopover{
    "settings-configuration-help", [](ScreenshotContext& c) {
        auto window = openSettingsWindow(c, "configuration");
        // findChild returns the first match, so this is one help button of the page and which one
        // depends on the order of its widgets.
        auto* info = configurationPage(*window).findChild<InfoButtonView*>();
        info->click();
        // Asked for after the click that opens it. The popover is grabbed alone, without the
        // window behind it.
        QWidget* grab = info->popover();
        return ScreenshotShot{std::move(window), grab};
    }};
// Gives the audio backend two inputs, with the first as the default, and opens the page on them.
// The refresh comes after the sources are set and before the window opens, so that the manager has
// the new list when the page is built.
ScreenshotShot audioTab(ScreenshotContext& c, const QString& builtIn, const QString& headset) {
    c.rig().backend->setSources(
        {{QStringLiteral("mic"), builtIn, 1, {}}, {QStringLiteral("usb"), headset, 2, {}}},
        QStringLiteral("mic"));
    c.rig().delegate->audioManager().refreshAudioInputDevices();
    return tab(c, "audio");
}

const ScreenshotScenes::Registration audio{"settings-audio", [](ScreenshotContext& c) {
                                               return audioTab(c, QStringLiteral("Built-in Microphone"),
                                                               QStringLiteral("USB Headset Microphone"));
                                           }};
const ScreenshotScenes::Registration audioUnplugged{
    "settings-audio-unplugged-and-twins", [](ScreenshotContext& c) {
        // Both inputs show the same name and differ in their identifiers, so the page has to keep
        // apart two devices that read alike.
        c.rig().backend->setSources({{QStringLiteral("alsa_input.usb-0d8c_USB_Audio-00.mono-fallback"),
                                      QStringLiteral("USB Audio"),
                                      1,
                                      {}},
                                     {QStringLiteral("alsa_input.usb-1b3f_USB_Audio-00.analog-mono"),
                                      QStringLiteral("USB Audio"),
                                      2,
                                      {}}},
                                    QStringLiteral("alsa_input.usb-0d8c_USB_Audio-00.mono-fallback"));
        AudioSettings::useDefaultAudioDevice.write(false);
        // The chosen identifier matches neither input above, which makes the selected microphone
        // an absent one. Its name is stored separately, because no connected device can supply it.
        // The default device is switched off first so that this choice counts.
        AudioSettings::selectedDeviceID.write(
            QStringLiteral("bluez_input.00_1B_66_A1_B2_C3.headset-head-unit"));
        AudioSettings::selectedDeviceName.write(
            QStringLiteral("Travel Headset with a Rather Long Product Name"));
        // Runs once both the sources and the stored choice are in place.
        c.rig().delegate->audioManager().refreshAudioInputDevices();
        return tab(c, "audio");
    }};
const ScreenshotScenes::Registration about{
    "settings-about", [](ScreenshotContext& c) {
        // The addresses are written before the page is built.
        AboutView::websiteAddress.write(QStringLiteral("https://parlavinetto.example"));
        AboutView::communityAddress.write(QStringLiteral("https://chat.example/invite/parlavinetto"));
        AboutView::socialProfileAddress.write(QStringLiteral("https://social.example/parlavinetto"));
        AboutView::roadmapAddress.write(QStringLiteral("https://roadmap.example/parlavinetto"));
        return tab(c, "about");
    }};

const ScreenshotScenes::Registration vocabularyEmpty{
    "settings-vocabulary-empty", [](ScreenshotContext& c) {
        Settings settings = c.rig().delegate->settingsManager().activeSettings();
        // Cleared explicitly, so the picture stays empty whatever words the settings start with.
        settings.vocabulary.clear();
        (void)c.rig().delegate->settingsManager().saveSettings(settings);
        return tab(c, "vocabulary");
    }};

// The longest content: 50 replacements, 50 words, a folder path of 200 characters, microphones
// with names of 60 characters.
const ScreenshotScenes::Registration manyReplacements{
    "settings-replacements-fifty", [](ScreenshotContext& c) {
        Settings settings = c.rig().delegate->settingsManager().activeSettings();
        settings.replacements.clear();
        for (int index = 1; index <= 50; ++index) {
            // Every original text starts with its number, so the rows stay distinct after being
            // cut to 60 characters. Each fifth entry asks for a text of 300 characters and the
            // others for 60: ten long rows spread among forty short ones.
            settings.replacements.push_back({QString::number(index),
                                             longName(QStringLiteral("say %1").arg(index)),
                                             longText(index % 5 == 0 ? 300 : 60)});
        }
        (void)c.rig().delegate->settingsManager().saveSettings(settings);
        return tab(c, "replacements");
    }};
const ScreenshotScenes::Registration manyWords{
    "settings-vocabulary-fifty", [](ScreenshotContext& c) {
        Settings settings = c.rig().delegate->settingsManager().activeSettings();
        for (int index = 1; index <= 50; ++index) {
            // Numbers 10, 20, 30, 40 and 50 become names of 60 characters with spaces, and the
            // rest short words such as Word7. The list is not cleared first, so these fifty come
            // on top of any words already in the settings.
            settings.vocabulary << (index % 10 == 0 ? longName(QStringLiteral("Word %1").arg(index))
                                                    : QStringLiteral("Word%1").arg(index));
        }
        (void)c.rig().delegate->settingsManager().saveSettings(settings);
        return tab(c, "vocabulary");
    }};
const ScreenshotScenes::Registration longFolderMoved{
    "settings-configuration-folder-moved-long-path", [](ScreenshotContext& c) {
        QString folder = c.home() + QStringLiteral("/Documents");
        // Each round adds 33 characters. From a home of 30 characters the path starts at 40 and
        // reaches 205 after five rounds; the cut to 200 then takes the final word off the last
        // folder's name. The names contain spaces, so this path can wrap where the one from
        // longFolder cannot.
        while (folder.size() < 200) {
            folder += QStringLiteral("/A folder with a rather long name");
        }
        folder.truncate(200);
        // Created after the cut, so that the folder on disk is exactly the one the chooser
        // returns.
        QDir().mkpath(folder);
        return ScreenshotShot{movedTo(c, folder)};
    }};
const ScreenshotScenes::Registration longMicrophones{
    "settings-audio-long-names", [](ScreenshotContext& c) {
        // Both names keep their different beginnings and share the same filler after them, up to
        // 60 characters.
        return audioTab(c, longName(QStringLiteral("Built-in Microphone")),
                        longName(QStringLiteral("USB Headset Microphone")));
    }};

} // namespace
