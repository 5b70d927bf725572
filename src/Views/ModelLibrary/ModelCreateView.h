#pragma once

// The sheet that adds a cloud model of the user's own: provider and model pickers, the API key
// (masked, with a toggle that shows it), an optional name, and one button that first tests the
// connection and, once the test passed for exactly these inputs, saves the model through the
// model manager (the key goes to the keyring only). The rules are ModelCreateState's; the sheet
// never closes itself: it reports `completed` after saving and `cancelled` for "Cancel".

#include "Views/ModelLibrary/ModelCreateState.h"

#include <QDialog>
#include <chrono>

class HttpClient;
class ModelManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class ModelImageView;

class ModelCreateView : public QDialog {
    Q_OBJECT
public:
    ModelCreateView(ModelManager& modelManager, HttpClient* httpClient, QWidget* parent = nullptr);

    // Shows the sheet over its window and asks the Ollama server for its models.
    void present();
    // How long a test or the listing waits for an answer.
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    const ModelCreateState& state() const { return state_; }
    QComboBox* providerMenu() const { return providers_; }
    QComboBox* modelMenu() const { return models_; }
    QLineEdit* keyField() const { return key_; }
    QToolButton* revealKeyButton() const { return reveal_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* resultLabel() const { return result_; }
    QLabel* noteLabel() const { return note_; }

Q_SIGNALS:
    void completed();
    void cancelled();

private:
    void submit();
    void render();
    void fillModelMenu();

    ModelManager& modelManager_;
    HttpClient* httpClient_;
    ModelCreateState state_;
    std::chrono::milliseconds timeout_;
    ModelImageView* logo_;
    QComboBox* providers_;
    QComboBox* models_;
    QLabel* note_;
    QWidget* keyBlock_;
    QLineEdit* key_;
    QToolButton* reveal_;
    QLineEdit* name_;
    QPushButton* cancel_;
    QPushButton* primary_;
    QLabel* result_;
    QLabel* reason_;
};
