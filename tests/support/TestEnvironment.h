#pragma once

// Helpers every test may use: the per-process home, paths of test data, and waiting on the
// event loop for something to happen.

#include "Platform/UserDefaults.h"

#include <QString>
#include <chrono>
#include <functional>

namespace TestEnvironment {

// Points HOME and the XDG folders (config, data, cache) at folders below `home`.
void useHome(const QString& home);

// Points every address the program can reach (model hub, model-file server, cloud speech
// services, the parlavinetto service) at a port of 127.0.0.1 where nothing answers, as an
// offline machine would, before anything reads them: a test that forgets its fixture server then
// fails instead of reaching the network. Tests that talk to a server set the address of their own
// fixture server; a program started on another home gets the same addresses written into that
// home's store.
void keepAddressesLocal(UserDefaults& defaults = UserDefaults::standard());
inline const QString unansweredAddress = QStringLiteral("http://127.0.0.1:9");
QString home();
QString documentsFolder();

QString dataPath(const QString& relativePath);

// Runs the event loop until `condition` holds or the timeout passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Runs queued main-queue work that is already due.
void processEvents();

// Runs `work` while no change of the standard user defaults can be written (their folder is taken
// by a file); afterwards the store reads its own file again.
void withUnwritableDefaults(const std::function<void()>& work);

} // namespace TestEnvironment
