// Renders every registered scene (see ScreenshotScenes.h) to PNG files, once with a light and
// once with a dark palette (the Fusion style with dark colours), into the folder given as the
// first argument. Run it under QT_QPA_PLATFORM=offscreen; scripts/screenshots.sh does.
//
//     parlavinetto_screenshots OUTPUT_FOLDER [NAME_FILTER]

#include "ScreenshotScenes.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>

namespace {

QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x32, 0x32, 0x34);
    const QColor base(0x24, 0x24, 0x26);
    const QColor text(0xf0, 0xf0, 0xf0);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor accent(0x2f, 0x7f, 0xd8);
    // Without a colour group, setColor sets the role for active, inactive and disabled widgets
    // alike. The disabled colours further down therefore have to be set last.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    // The percentages scale brightness: lighter(115) takes the window's 52 to about 60, and
    // darker(160) divides it to about 32. Changing the window colour shifts these shades with it.
    palette.setColor(QPalette::AlternateBase, window.lighter(115));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
    palette.setColor(QPalette::Button, window.lighter(110));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    palette.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(160));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(130));
    return palette;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [NAME_FILTER]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("parlavinetto"));
    // Windows come and go between scenes, and closing the last one must not ask the application to
    // quit.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString output = QString::fromLocal8Bit(argv[1]);
    // The filter matches any part of a name: settings-vocabulary also selects
    // settings-vocabulary-empty and settings-vocabulary-fifty. An empty filter selects everything.
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // Read after the style is set, so that the light colours are Fusion's own.
    const QPalette light = QApplication::style()->standardPalette();
    int written = 0;
    for (const auto& [theme, palette] :
         {std::pair{QStringLiteral("light"), light}, std::pair{QStringLiteral("dark"), darkPalette()}}) {
        // Set before the scenes build their windows, so each window starts out in the theme's
        // colours.
        QApplication::setPalette(palette);
        for (const ScreenshotScenes::Scene& scene : ScreenshotScenes::all()) {
            if (!filter.isEmpty() && !scene.name.contains(filter)) {
                continue;
            }
            // Declared before the shot so that it is destroyed after it, also on the early return:
            // the window refers to managers that the context owns.
            ScreenshotContext context;
            ScreenshotShot shot = scene.make(context);
            if (!shot.window->isVisible()) {
                shot.window->show();
            }
            settleScene();
            // The widget to grab may belong to the window, so it has to be used before the window
            // is reset.
            QWidget* target = shot.grab ? shot.grab : shot.window.get();
            // The theme ends the file name, as in settings-about-light.png, which keeps the two
            // passes from overwriting each other.
            const QString path = QDir(output).filePath(scene.name + u'-' + theme + QStringLiteral(".png"));
            if (!target->grab().save(path)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return 1;
            }
            ++written;
            // The window goes first, then its leftover events get 20 milliseconds while the
            // context's managers still exist.
            shot.window.reset();
            settleScene(20);
        }
    }
    std::printf("%d screenshots in %s\n", written, qPrintable(QDir(output).absolutePath()));
    // A filter that matches no scene counts as a failure, so a mistyped name does not pass as
    // success.
    return written > 0 ? 0 : 1;
}
