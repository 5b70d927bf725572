#pragma once

// The windows the application delegate opens, implemented by the views and handed to the
// delegate when the application is wired (the core never includes a view). Every call is made
// on the main thread. Without windows installed the delegate only logs what it would show.

#include "Models/Model.h"

#include <QString>
#include <functional>

class AppWindows {
public:
    virtual ~AppWindows() = default;

    // Creates the floating recording window on first use (its change-mode flag is fixed then)
    // and brings it forward without taking the keyboard focus.
    virtual void showRecordingWindow(bool showChangeMode) = 0;
    // Hides the recording window; false when none exists yet.
    virtual bool hideRecordingWindow() = 0;
    virtual bool isRecordingWindowShown() const = 0;
    // Created once and brought forward on every call.
    virtual void openHistoryWindow() = 0;
    virtual void openSettingsWindow() = 0;
    // A new window for every request.
    virtual void showModelDownloadWindow(const Model& model) = 0;
    virtual void showOnboardingWindow() = 0;
    // At most one panel at a time: a second call brings the open panel forward. `onSelect` gets
    // the chosen file's path; a cancelled panel calls nothing.
    virtual void showOpenPanel(std::function<void(const QString& path)> onSelect) = 0;
};
