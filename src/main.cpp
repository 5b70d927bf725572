#include "App/AppDelegate.h"
#include "App/ExitDeadline.h"
#include "App/InstanceChannel.h"
#include "Foundation/Logging.h"
#include "Platform/linux/DesktopEntryFile.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Platform/linux/TerminationSignals.h"
#include "Views/ApplicationWindows.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("parlavinetto"));
    QApplication::setApplicationVersion(QStringLiteral(PARLAVINETTO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    // From here on a logout's SIGTERM (or Ctrl+C) waits for the event loop, which saves first.
    TerminationSignals terminationSignals;

    // Arguments are URLs of the application's scheme and audio files to transcribe.
    const QStringList urls =
        InstanceChannel::argumentsAsURLs(QApplication::arguments().mid(1), QDir::currentPath());
    InstanceChannel channel;
    switch (channel.start(urls)) {
    case InstanceChannel::Start::handedOver:
        return 0;
    case InstanceChannel::Start::unanswered:
        logError(QStringLiteral("Another start of the application is running but does not answer; this "
                                "start ends"));
        return 1;
    case InstanceChannel::Start::first:
    case InstanceChannel::Start::alone:
        break;
    }

    // Declared before the delegate, so that it still runs while the delegate goes away.
    ExitDeadline exitDeadline;
    AppDelegate delegate(createLinuxPlatformServices());
    ApplicationWindows windows(delegate);
    delegate.setWindows(&windows);
    delegate.applicationDidFinishLaunching();
    DesktopEntryFile::installURLHandler(QApplication::applicationFilePath());

    QObject::connect(&terminationSignals, &TerminationSignals::received, &delegate, [&delegate](int number) {
        logInfo(QStringLiteral("Quitting on signal %1").arg(number));
        delegate.quit();
    });
    QObject::connect(&channel, &InstanceChannel::received, &delegate,
                     [&delegate](const QStringList& received) {
                         if (received.isEmpty()) {
                             delegate.applicationShouldHandleReopen();
                         } else {
                             delegate.openURLs(received);
                         }
                     });
    if (!urls.isEmpty()) {
        delegate.openURLs(urls);
    }
    const int exitCode = QApplication::exec();
    // The quit has saved what must be saved; what still runs is not waited for long.
    exitDeadline.arm(std::chrono::milliseconds(1500), exitCode);
    return exitCode;
}
