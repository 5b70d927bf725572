#pragma once

// Helpers every test may use: the per-process home, paths of test data, and waiting on the
// event loop for something to happen.

#include <QString>
#include <chrono>
#include <functional>

namespace TestEnvironment {

// Points HOME and the XDG folders (config, data, cache) at folders below `home`.
void useHome(const QString& home);
QString home();
QString documentsFolder();

QString dataPath(const QString& relativePath);

// Runs the event loop until `condition` holds or the timeout passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Runs queued main-queue work that is already due.
void processEvents();

} // namespace TestEnvironment
