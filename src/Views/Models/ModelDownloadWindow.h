#pragma once

// The "Download model" window, opened when a dictation needs a model that is not on disk: the
// model's name and size, one control that downloads, shows the progress ring and stops, and a
// status line (the progress, "Downloaded", or why the last download failed, after which the
// control offers the download again). It keeps no download state: every change the manager
// publishes for the model redraws it. Closing it leaves a running download to the manager.

#include "Models/Model.h"

#include <QWidget>
#include <optional>

class DownloadControl;
class ModelManager;
class QLabel;

class ModelDownloadWindow : public QWidget {
    Q_OBJECT
public:
    ModelDownloadWindow(ModelManager& modelManager, Model model, QWidget* parent = nullptr);

    const Model& model() const { return model_; }
    DownloadControl* control() const { return control_; }
    QLabel* statusLabel() const { return status_; }

private:
    void refresh();
    void onControlClicked();

    ModelManager& modelManager_;
    Model model_;
    DownloadControl* control_;
    QLabel* status_;
};

// The status line for a progress and the last failure: "Downloading 42 %", "Downloaded", or the
// failure with the way to try again; empty before any download.
QString downloadStatusText(double progress, const std::optional<QString>& failure);
