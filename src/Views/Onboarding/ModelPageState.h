#pragma once

// The rules of the model page's main button and its message. The button reads "Continue" once
// the recommended model's file is on disk, "Downloading" (disabled) while its download runs, and
// "Download" otherwise. A download that fails or is stopped gives the button back and says why;
// "Continue" goes on only while the file is still on disk.

#include <QString>

class ModelPageState {
public:
    struct PrimaryButton {
        QString title;
        bool enabled = true;
        bool operator==(const PrimaryButton&) const = default;
    };

    explicit ModelPageState(bool onDisk = false) : isDownloadComplete_(onDisk) {}

    bool isDownloading() const { return isDownloading_; }
    bool isDownloadComplete() const { return isDownloadComplete_; }
    const QString& message() const { return message_; }
    bool messageIsError() const { return messageIsError_; }
    PrimaryButton primaryButton() const;

    // The page's button or the download control started the download.
    void downloadStarted();
    // Some model's download finished (any model); `onDisk`: whether the selected model's file is.
    void downloadCompleted(bool onDisk);
    // The manager's state of the selected model changed: its progress (0 when it has none) and
    // whether its file is on disk.
    void downloadStateChanged(double progress, bool onDisk);
    // The selected model's download ended without its file, for this reason.
    void downloadFailed(const QString& reason);
    // "Continue": true when the page may go on (the file is on disk).
    bool continueTapped(bool onDisk);

private:
    void say(const QString& message, bool isError);

    bool isDownloading_ = false;
    bool isDownloadComplete_;
    QString message_;
    bool messageIsError_ = false;
};
