#pragma once

// The recommended model on the model page: its name, size and languages, and its download
// from the model manager: "Download" while the file is not on disk, a progress bar with "Stop"
// while it downloads, and "Downloaded" once the file is in place. It follows the manager's
// download state, whoever started the download. Main thread.

#include "Models/Model.h"
#include "Views/Kit/SettingsCard.h"

class ModelManager;
class QLabel;
class QProgressBar;
class QPushButton;

class ModelDownloadControl : public SettingsCard {
    Q_OBJECT
public:
    ModelDownloadControl(ModelManager& modelManager, Model model, QWidget* parent = nullptr);

    QPushButton* downloadButton() const { return download_; }
    QPushButton* stopButton() const { return stop_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* statusLabel() const { return status_; }

Q_SIGNALS:
    // The control is about to ask the manager to download the model.
    void downloadStarted();

private:
    void refresh();

    ModelManager& modelManager_;
    Model model_;
    QPushButton* download_;
    QPushButton* stop_;
    QProgressBar* progress_;
    QLabel* status_;
};
