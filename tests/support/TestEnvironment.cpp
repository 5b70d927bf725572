/*
 * Sets up and drives the surroundings of a test process: a home below one folder, service
 * addresses that nobody answers, and waits that keep the Qt event loop running. The home is set
 * first, since that opens the user defaults into which the addresses go by default; the folder is
 * remembered for the later helpers that build paths from it.
 */
#include "support/TestEnvironment.h"

#include "Core/ProviderAddresses.h"
#include "Models/ModelSources.h"
#include "Platform/UserDefaults.h"
#include "Speech/CloudSpeechSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QThread>

namespace {
QString currentHome;
}

namespace TestEnvironment {

void useHome(const QString& home) {
    currentHome = home;
    QDir(home).mkpath(QStringLiteral("Documents"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(home + QStringLiteral("/Documents")));
    // Comes after the variables are set, so that a path derived from them lies in the new home.
    UserDefaults::standard().open(UserDefaults::standardFilePath());
}

void keepAddressesLocal(UserDefaults& defaults) {
    ModelSourceKeys::modelHubAddress.write(unansweredAddress + QStringLiteral("/hub/"), defaults);
    ModelSourceKeys::modelFileServerAddress.write(unansweredAddress + QStringLiteral("/files/"), defaults);
    CloudSpeechSettings::speechServiceAddress.write(unansweredAddress, defaults);
    CloudSpeechSettings::speechStreamingAddress.write(QStringLiteral("ws://127.0.0.1:9"), defaults);
    CloudSpeechSettings::transcriptionServiceAddress.write(unansweredAddress, defaults);
    for (const auto* provider :
         {&ProviderAddressKeys::parlavinetto, &ProviderAddressKeys::openai, &ProviderAddressKeys::anthropic,
          &ProviderAddressKeys::groq, &ProviderAddressKeys::ollama}) {
        provider->write(unansweredAddress, defaults);
    }
}

QString home() {
    return currentHome;
}

QString documentsFolder() {
    return currentHome + QStringLiteral("/Documents");
}

QString dataPath(const QString& relativePath) {
    return QStringLiteral(PARLAVINETTO_TEST_DATA_DIR "/") + relativePath;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) {
            // A final look, for a condition that came true between the loop's test and the
            // deadline check.
            return condition();
        }
        // Handles events for at most about 20 ms a round, then sleeps briefly, so that queued work
        // and other threads both progress.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void withUnwritableDefaults(const std::function<void()>& work) {
    UserDefaults& defaults = UserDefaults::standard();
    const QString file = defaults.filePath();
    const QString blocked = currentHome + QStringLiteral("/unwritable-config");
    // The store is pointed at a file below `blocked` before a plain file takes that name; with it
    // there, the folder cannot be made and writes fail.
    defaults.open(blocked + QStringLiteral("/defaults.json"));
    QFile blocker(blocked);
    (void)blocker.open(QIODevice::WriteOnly);
    blocker.close();
    work();
    QFile::remove(blocked);
    defaults.open(file);
}

} // namespace TestEnvironment
