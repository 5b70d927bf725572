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

// What the download control of the window shows and does for a progress: the download symbol
// in the accent colour (the ring empty, so invisible) while the model is not on disk, the stop
// symbol in the text colour over the ring while it downloads, and the download symbol in green
// without a ring, doing nothing, once it is on disk (exactly 1.0).
struct DownloadPromptState {
    enum class Tint { accent, text, green };
    enum class Click { download, cancel, none };
    QString symbol;
    Tint tint;
    std::optional<double> ring;
    Click click;

    static DownloadPromptState forProgress(double progress);
    bool operator==(const DownloadPromptState&) const = default;
};

// The status line for a progress and the last failure: "Downloading 42 %", "Downloaded", or the
// failure with the way to try again; empty before any download.
QString downloadStatusText(double progress, const std::optional<QString>& failure);
