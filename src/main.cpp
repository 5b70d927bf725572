#include "Core/AppDelegate.h"
#include "Platform/linux/LinuxPlatform.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("parlavinetto"));
    QApplication::setApplicationVersion(QStringLiteral(PARLAVINETTO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate(createLinuxPlatformServices());
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
