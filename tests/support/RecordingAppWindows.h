/*
 * Stands in for the real windows with plain public fields that a test reads, and may set,
 * directly. Showing and hiding the recording window update separate flags for existing and being
 * visible, while the other calls only count or store what they were given. Nothing is locked.
 */
#pragma once

// Windows double: counts what the delegate asked to open, keeps the models offered for download
// and the open panel's callback, and says whether a recording window "exists".

#include "App/AppWindows.h"

#include <QStringList>
#include <vector>

class RecordingAppWindows final : public AppWindows {
public:
    void showRecordingWindow(bool showChangeMode) override {
        // Only the show that creates the window records its argument; later shows leave
        // firstShowChangeMode as it was.
        if (!recordingWindowExists) {
            firstShowChangeMode = showChangeMode;
        }
        recordingWindowExists = true;
        recordingWindowVisible = true;
        ++recordingShows;
    }
    bool hideRecordingWindow() override {
        recordingWindowVisible = false;
        ++recordingHides;
        // Hiding does not end the window's existence: this is false before the first show and
        // stays true on repeated hides.
        return recordingWindowExists;
    }
    bool isRecordingWindowShown() const override { return recordingWindowVisible; }
    void openHistoryWindow() override { ++historyOpens; }
    void openSettingsWindow() override { ++settingsOpens; }
    void showModelDownloadWindow(const Model& model) override { downloads.push_back(model.id); }
    void showOnboardingWindow() override { ++onboardingOpens; }
    void showOpenPanel(std::function<void(const QString&)> onSelect) override {
        ++openPanels;
        // Kept and not called: the test plays the user's choice by calling it. A second panel
        // replaces the first one's callback.
        panelCallback = std::move(onSelect);
    }

    bool recordingWindowExists = false;
    bool recordingWindowVisible = false;
    bool firstShowChangeMode = false;
    int recordingShows = 0;
    int recordingHides = 0;
    int historyOpens = 0;
    int settingsOpens = 0;
    int onboardingOpens = 0;
    int openPanels = 0;
    QStringList downloads;
    std::function<void(const QString&)> panelCallback;
};
