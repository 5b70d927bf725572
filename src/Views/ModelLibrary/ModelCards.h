#pragma once

// The three cards of the model library:
// - ModelCard: a catalogue model that runs on this computer, with its whole download life cycle
//   (download, progress ring, stop, confirmed delete). It keeps no download state: every change
//   of the manager's state for its model redraws it from `downloadProgress`. When the last
//   download failed, the reason stays under the name until the next download starts.
// - CloudModelCard: a catalogue model that runs in the cloud; no actions.
// - CustomModelCard: a cloud model the user added, with a confirmed delete.

#include "Models/Model.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class DownloadControl;
class ModelManager;
class QLabel;

class ModelCard : public QWidget {
    Q_OBJECT
public:
    ModelCard(ModelManager& modelManager, Model model, std::function<void()> onDownloadStart = {},
              QWidget* parent = nullptr);

    const Model& model() const { return model_; }
    DownloadControl* control() const { return control_; }
    QLabel* failureLabel() const { return failure_; }
    QMessageBox* deleteAlert() const { return deleteAlert_; }

private:
    void refresh();
    void onControlClicked();

    ModelManager& modelManager_;
    Model model_;
    std::function<void()> onDownloadStart_;
    DownloadControl* control_;
    QLabel* failure_;
    QPointer<QMessageBox> deleteAlert_;
    double shownProgress_ = 0;
    bool deleteIsHovered_ = false;
};

class CloudModelCard : public QWidget {
    Q_OBJECT
public:
    explicit CloudModelCard(const Model& model, QWidget* parent = nullptr);
};

class CustomModelCard : public QWidget {
    Q_OBJECT
public:
    CustomModelCard(const Model& model, ModelManager& modelManager, QWidget* parent = nullptr);
    const Model& model() const { return model_; }
    DownloadControl* deleteControl() const { return delete_; }
    QMessageBox* deleteAlert() const { return deleteAlert_; }

private:
    Model model_;
    DownloadControl* delete_;
    QPointer<QMessageBox> deleteAlert_;
};
