// The least a Qt tray application does, as the start-up benchmark's baseline: parlavinetto's
// Qt, its idle icon and a menu of one item, nothing else. Built with the benchmarks, never
// shipped.

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    QSystemTrayIcon tray(QIcon(QStringLiteral(":/icons/Icon.svg")));
    tray.setContextMenu(&menu);
    tray.show();
    return QApplication::exec();
}
