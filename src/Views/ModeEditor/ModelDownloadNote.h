#pragma once

// The line under a voice-model pop-up whose model runs on this computer but is not on disk: it
// says so, with the download's progress or why it failed, and "Download…" opens the model's
// download prompt. Hidden for a model that is on disk, runs in the cloud, or is unknown. It
// follows the model manager's downloads by itself. Main thread.

#include "Models/Model.h"

#include <QWidget>
#include <functional>
#include <optional>

class ModelManager;
class QLabel;
class QPushButton;

class ModelDownloadNote : public QWidget {
    Q_OBJECT
public:
    // `showDownload` opens the download prompt of a model; the manager is not owned.
    ModelDownloadNote(ModelManager& modelManager, std::function<void(const Model&)> showDownload,
                      QWidget* parent = nullptr);

    // Shows the note for the missing model, or hides it for none.
    void showFor(const std::optional<Model>& missing);

    QLabel* text() const { return text_; }
    QPushButton* downloadButton() const { return download_; }

private:
    void refresh();

    ModelManager& modelManager_;
    std::function<void(const Model&)> showDownload_;
    std::optional<Model> model_;
    QLabel* text_;
    QPushButton* download_;
};
