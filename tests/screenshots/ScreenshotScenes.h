#pragma once

// The scenes the screenshot program renders: each window in its main states. A window file
// registers its scenes with one ScreenshotScenes::Registration per scene, e.g.
//
//     const ScreenshotScenes::Registration aboutPage{"settings-about", [](ScreenshotContext& context) {
//         ...
//         return ScreenshotShot{std::move(window)};
//     }};
//
// and the program picks the file up by itself (every .cpp file of tests/screenshots/). Each scene
// gets a context of its own: an empty home, the application's real managers over the platform
// doubles, and desktop doubles. The scene returns the window, shown or not, and optionally the
// widget to grab instead of the whole window (a popover, or a page at its full height).

#include "Views/Kit/DesktopActions.h"
#include "support/AppDelegateRig.h"

#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class ScreenshotContext {
public:
    ScreenshotContext();
    ~ScreenshotContext();

    // The managers of a launched application; created on first use, after the scene has had a
    // chance to write settings into the empty home.
    AppDelegateRig& rig();
    const QString& home() const { return home_; }
    // A folder chooser that answers `chosenFolder()`, and a browser that opens nothing.
    DesktopActions desktop() const;
    QString chosenFolder() const;

private:
    QTemporaryDir folder_;
    QString home_;
    std::unique_ptr<AppDelegateRig> rig_;
};

class SettingsWindow;

struct SettingsContext;

// The settings window over the context's managers, shown on the tab of the id; `adjust` may
// change what the window is given (its accessibility switch reads off and cannot be turned on).
std::unique_ptr<SettingsWindow> openSettingsWindow(ScreenshotContext& context, const QString& tabID,
                                                   const std::function<void(SettingsContext&)>& adjust = {});
// The page's whole scrolled content, for pages longer than the window.
QWidget* wholeSettingsPage(SettingsWindow& window);

// The longest content a user gives the program, for the scenes that try it: a name of 60
// characters that starts with `start`, and a text of `characters` characters in sentences.
QString longName(const QString& start);
QString longText(int characters);

// Runs the event loop for a while, so that layouts, fades and focus rings come to rest.
void settleScene(int milliseconds = 400);

struct ScreenshotShot {
    std::unique_ptr<QWidget> window;
    QWidget* grab = nullptr; // the window itself when none
};

class ScreenshotScenes {
public:
    using Make = std::function<ScreenshotShot(ScreenshotContext&)>;
    struct Scene {
        QString name;
        Make make;
    };

    struct Registration {
        Registration(const char* name, Make make);
    };

    static const std::vector<Scene>& all();

private:
    static std::vector<Scene>& scenes();
};
