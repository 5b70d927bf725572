/*
 * Builds alert requests and passes them to the installed presenter through present(). The show
 * functions queue that call on the main queue, while confirmCancelRecording() makes it directly on
 * the caller's thread. The mutex guards only the presenter pointer.
 */
#include "Core/Alerts.h"

#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <mutex>

namespace {
std::mutex presenterMutex;
std::shared_ptr<AlertPresenter> installedPresenter;

// Returns a copy, so the presenter is called without the lock held and stays alive through the
// call even if another one is installed meanwhile.
std::shared_ptr<AlertPresenter> currentPresenter() {
    std::lock_guard lock(presenterMutex);
    return installedPresenter;
}

void present(const AlertRequest& request, AlertPresenter::ChoiceHandler onChoice) {
    // Only the title: a message may quote what the user said or copied.
    Logging::info({"Alert:", request.messageText});
    if (const auto presenter = currentPresenter()) {
        Logging::debug({"Showing alert:", request.messageText});
        presenter->present(request, std::move(onChoice));
        return;
    }
    Logging::error({"Alert (no presenter):", request.messageText, request.informativeText});
    // The answer -1 matches no button, so confirmCancelRecording() reports false and the recording
    // is not deleted. The handler is empty for plain alerts.
    if (onChoice) {
        onChoice(-1);
    }
}

void showAlert(AlertStyle style, const QString& title, const std::optional<QString>& message) {
    AlertRequest request{style, title, message.value_or(QString()), {QStringLiteral("OK")}, false};
    MainQueue::async([request] { present(request, {}); });
}
} // namespace

void setAlertPresenter(std::shared_ptr<AlertPresenter> presenter) {
    std::lock_guard lock(presenterMutex);
    installedPresenter = std::move(presenter);
}

void showErrorAlert(const QString& title, const std::optional<QString>& message) {
    showAlert(AlertStyle::critical, title, message);
}

void showInfoAlert(const QString& title, const std::optional<QString>& message) {
    showAlert(AlertStyle::informational, title, message);
}

void confirmCancelRecording(std::function<void(bool deleteRecording)> onAnswer) {
    const AlertRequest request{AlertStyle::warning,
                               QStringLiteral("Are you sure you want to cancel the recording?"),
                               QStringLiteral("Your recording will be deleted permanently."),
                               {QStringLiteral("Delete"), QStringLiteral("Cancel")},
                               true};
    present(request, [onAnswer = std::move(onAnswer)](int button) {
        if (onAnswer) {
            // The number is the button's position in the list above: 0 is "Delete", and everything
            // else counts as keeping the recording.
            onAnswer(button == 0);
        }
    });
}
