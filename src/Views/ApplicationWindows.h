#pragma once

// The application's windows as the delegate opens them: the floating recording window, the
// settings window, the first-run onboarding, the history window, and one model download window
// per model.

#include "App/AppWindows.h"
#include "Platform/UserDefaults.h"
#include "Views/Kit/DesktopActions.h"
#include "Views/Onboarding/OnboardingWindow.h"

#include <QFileDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class AppDelegate;
class HistoryWindow;
class ModelDownloadWindow;
class RecordingWindow;
class SettingsWindow;

class ApplicationWindows final : public QObject, public AppWindows {
    Q_OBJECT
public:
    // The folder of the file last chosen for "Transcribe File"; the panel opens there (in the
    // home folder before the first choice, or when the folder is gone).
    inline static const DefaultsKey<QString> transcribeFileFolder{"transcribeFileFolder", QString()};

    // `desktop`: the folder chooser and browser the windows' controls use.
    explicit ApplicationWindows(AppDelegate& delegate, DesktopActions desktop = DesktopActions::system());
    ~ApplicationWindows() override;

    void showRecordingWindow(bool showChangeMode) override;
    bool hideRecordingWindow() override;
    bool isRecordingWindowShown() const override;
    void openHistoryWindow() override;
    void openSettingsWindow() override;
    void showModelDownloadWindow(const Model& model) override;
    void showOnboardingWindow() override;
    void showOpenPanel(std::function<void(const QString& path)> onSelect) override;

    RecordingWindow* recordingWindow() const { return recordingWindow_.get(); }
    SettingsWindow* settingsWindow() const { return settingsWindow_.get(); }
    HistoryWindow* historyWindow() const { return historyWindow_.get(); }
    QWidget* downloadWindow() const { return downloadWindow_; }
    QFileDialog* openPanel() const { return openPanel_; }
    OnboardingWindow* onboardingWindow() const { return onboardingWindow_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    static void bringForward(QWidget* window);
    // Moves the recording window (and the onboarding window) so that it does not cover the
    // onboarding window.
    void keepOnboardingInView();

    AppDelegate& delegate_;
    DesktopActions desktop_;
    std::unique_ptr<RecordingWindow> recordingWindow_;
    std::unique_ptr<HistoryWindow> historyWindow_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    QHash<QString, QPointer<ModelDownloadWindow>> downloadWindows_;
    QPointer<QWidget> downloadWindow_; // the one shown last
    QPointer<QFileDialog> openPanel_;
    QPointer<OnboardingWindow> onboardingWindow_;
};
