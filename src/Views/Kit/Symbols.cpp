/*
 * Turns an SVG resource into a tinted pixmap: the drawing supplies the shape, the caller the
 * colour. Each lookup first makes sure that the resources are registered, and icon() gets this
 * through pixmap().
 */
#include "Views/Kit/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resource initialiser must be called from the global namespace; a static library's resources
// are not registered by themselves.
static int registerSymbolResources() {
    Q_INIT_RESOURCE(symbols);
    return 0;
}

namespace {

QString pathOf(const QString& name) {
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

void initialiseResources() {
    // The local static registers the resources on the first call only.
    static const int registered = registerSymbolResources();
    (void)registered;
}

} // namespace

namespace Symbols {

bool exists(const QString& name) {
    initialiseResources();
    return QFile::exists(pathOf(name));
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    initialiseResources();
    // At least one pixel, so that there is an image to paint on: size 16 at ratio 1.5 gives 24
    // pixels, size 0 gives 1.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(pathOf(name));
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // SourceIn keeps the alpha already drawn and takes the colour from the fill, so the SVG's
        // own colours do not matter. It must follow the rendering.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(const QString& name, const QColor& color, const QColor& disabledColor, int size) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(pixmap(name, color, size, ratio), QIcon::Normal);
        icon.addPixmap(pixmap(name, disabledColor, size, ratio), QIcon::Disabled);
    }
    return icon;
}

} // namespace Symbols
