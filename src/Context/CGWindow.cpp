/*
 * Turns the untyped dictionaries of the window list into CGWindow values. onScreenWindows()
 * fetches the list and passes each entry through fromInfo(), which checks every required property
 * before it fills a window. windowInfoInteger() does the number checks, so a missing key and a
 * value of the wrong type both end as none.
 */
#include "Context/CGWindow.h"

#include "Context/ContextServices.h"
#include "Context/StandardOutput.h"

#include <cmath>
#include <limits>

std::optional<qint64> windowInfoInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // An unsigned value above the signed maximum is refused, as converting it would turn it
        // negative.
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())
                   ? std::optional<qint64>(value.toLongLong())
                   : std::nullopt;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 12.0 gives 12, while 12.5, infinity and NaN give none. The limit lies just below 2^63
        // (about 9.22e18), which keeps the cast in range.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18) {
            return static_cast<qint64>(number);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<CGWindow> CGWindow::fromInfo(const QVariantMap& info) {
    const auto missing = [] {
        printLine(QStringLiteral("Failed to build a Window because of missing properties."));
        return std::nullopt;
    };
    const QVariant boundsValue = info.value(QStringLiteral("kCGWindowBounds"));
    if (boundsValue.typeId() != QMetaType::QVariantMap) {
        return missing();
    }
    const QVariantMap bounds = boundsValue.toMap();
    // A bound with a fraction is refused like a missing one, so a width of 100.5 drops the whole
    // window.
    const auto x = windowInfoInteger(bounds.value(QStringLiteral("X")));
    const auto y = windowInfoInteger(bounds.value(QStringLiteral("Y")));
    const auto width = windowInfoInteger(bounds.value(QStringLiteral("Width")));
    const auto height = windowInfoInteger(bounds.value(QStringLiteral("Height")));
    const auto layer = windowInfoInteger(info.value(QStringLiteral("kCGWindowLayer")));
    const auto pid = windowInfoInteger(info.value(QStringLiteral("kCGWindowOwnerPID")));
    const QVariant ownerName = info.value(QStringLiteral("kCGWindowOwnerName"));
    // The process identifier is range-checked here because it is narrowed to 32 bits below.
    if (!x || !y || !width || !height || !layer || !pid || *pid < std::numeric_limits<qint32>::min() ||
        *pid > std::numeric_limits<qint32>::max() || ownerName.typeId() != QMetaType::QString) {
        return missing();
    }
    const QVariant name = info.value(QStringLiteral("kCGWindowName"));
    CGWindow window;
    window.frame = QRectF(double(*x), double(*y), double(*width), double(*height));
    window.layer = *layer;
    window.pid = qint32(*pid);
    window.ownerName = ownerName.toString();
    // The window name is optional: without it the window is still accepted and windowName stays
    // unset.
    if (name.typeId() == QMetaType::QString) {
        window.windowName = name.toString();
    }
    window.rawInfo = info;
    return window;
}

std::vector<CGWindow> CGWindow::onScreenWindows() {
    const auto windowList = sharedWindowList();
    const auto infos = windowList ? windowList->copyWindowInfo(0x11) : std::nullopt;
    std::vector<CGWindow> windows;
    if (!infos) {
        return windows;
    }
    // An entry that can't be read is skipped and the others keep their order.
    for (const QVariantMap& info : *infos) {
        if (auto window = fromInfo(info)) {
            windows.push_back(std::move(*window));
        }
    }
    return windows;
}

bool CGWindow::isMenubarWindow() const {
    // An unset windowName compares unequal to the text, so an unnamed window is not a menu-bar
    // window.
    return ownerName == QLatin1String("Window Server") && windowName == QLatin1String("Menubar");
}
