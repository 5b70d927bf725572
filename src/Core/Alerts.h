#pragma once

// Alerts the user must see: a title, a message and one "OK" button. The show functions return at
// once from any thread and present the alert later on the main thread; no alert ever waits for
// its answer or takes the keyboard focus. The presenter is the platform's, installed at
// start-up; with none installed alerts are only logged.

#include "Platform/AlertPresenter.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

void setAlertPresenter(std::shared_ptr<AlertPresenter> presenter);

void showErrorAlert(const QString& title, const std::optional<QString>& message = std::nullopt);
void showInfoAlert(const QString& title, const std::optional<QString>& message = std::nullopt);

// Asks, from the main thread, whether to delete the recording being made; `onAnswer` later gets
// true for "Delete".
void confirmCancelRecording(std::function<void(bool deleteRecording)> onAnswer);
