/*
 * Two flags, downloading and complete, decide what the button offers, while the download events
 * set those flags and replace the message through say().
 */
#include "Views/Onboarding/ModelPageState.h"

ModelPageState::PrimaryButton ModelPageState::primaryButton() const {
    // Complete is tested before downloading, so a model whose file is on disk offers "Continue"
    // even while the other flag is set.
    if (isDownloadComplete_) {
        return {QStringLiteral("Continue"), true};
    }
    if (isDownloading_) {
        return {QStringLiteral("Downloading"), false};
    }
    return {QStringLiteral("Download"), true};
}

void ModelPageState::downloadStarted() {
    isDownloading_ = true;
    say(QString(), false);
}

void ModelPageState::downloadCompleted(bool onDisk) {
    isDownloading_ = false;
    isDownloadComplete_ = onDisk;
}

void ModelPageState::downloadStateChanged(double progress, bool onDisk) {
    if (onDisk) {
        isDownloading_ = false;
        isDownloadComplete_ = true;
        return;
    }
    if (progress > 0 && progress < 1.0) {
        isDownloading_ = true;
        return;
    }
    isDownloadComplete_ = false;
    // Only a download still marked as running counts as stopped: once downloadFailed has cleared
    // the flag, a progress of 0 leaves the failure's message standing.
    if (isDownloading_) {
        isDownloading_ = false;
        say(QStringLiteral("The download was stopped."), false);
    }
}

void ModelPageState::downloadFailed(const QString& reason) {
    isDownloading_ = false;
    say(reason.isEmpty() ? QStringLiteral("The download failed.")
                         : QStringLiteral("The download failed: ") + reason,
        true);
}

bool ModelPageState::continueTapped(bool onDisk) {
    if (onDisk) {
        return true;
    }
    // Clearing the flag turns the button back to "Download".
    isDownloadComplete_ = false;
    say(QStringLiteral("The model's file is no longer on disk. Download it again to go on."), true);
    return false;
}

void ModelPageState::say(const QString& message, bool isError) {
    message_ = message;
    messageIsError_ = isError;
}
