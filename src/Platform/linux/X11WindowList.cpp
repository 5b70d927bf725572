/*
 * Produces the list of windows as key and value maps, front to back, from the facts that
 * X11Windows reads for each window and the application that X11Workspace finds for it. The order
 * is fetched first and each window is then queried on its own, so one that closes in between is
 * left out. No list at all means no X connection; an empty list means that no window passed the
 * filters.
 */
#include "Platform/linux/X11WindowList.h"

#include "Platform/linux/X11Windows.h"
#include "Platform/linux/X11Workspace.h"

#include <algorithm>

namespace {

// Layers as the window list numbers them: panels and docks above normal windows.
qint64 layerOf(const X11WindowFacts& window) {
    // The dock type is tested first, so a dock that is also kept above gets 20 and not 3.
    if (window.types.contains(QLatin1String("_NET_WM_WINDOW_TYPE_DOCK"))) {
        return 20;
    }
    if (window.states.contains(QLatin1String("_NET_WM_STATE_ABOVE"))) {
        return 3;
    }
    return 0;
}

} // namespace

std::optional<QList<QVariantMap>> X11WindowList::copyWindowInfo(quint32 options) {
    auto& windows = X11Windows::shared();
    if (!windows.isAvailable()) {
        return std::nullopt;
    }
    QVector<unsigned long> order = windows.stackingOrder();
    // The stacking list runs from bottom to top: A, B, C becomes C, B, A.
    std::reverse(order.begin(), order.end());
    QList<QVariantMap> list;
    for (unsigned long window : order) {
        const auto facts = windows.facts(window);
        if (!facts) {
            continue;
        }
        // A window can be viewable to the server and still be marked hidden by the window manager,
        // so both are checked.
        const bool onScreen =
            facts->viewable && !facts->states.contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
        if ((options & WindowListOption::onScreenOnly) && !onScreen) {
            continue;
        }
        if ((options & WindowListOption::excludeDesktopElements) &&
            facts->types.contains(QLatin1String("_NET_WM_WINDOW_TYPE_DESKTOP"))) {
            continue;
        }
        const RunningApplication owner = X11Workspace::applicationOfWindow(*facts);
        QVariantMap info{
            {QLatin1String(WindowInfoKey::bounds),
             QVariantMap{{QStringLiteral("X"), facts->frame.x()},
                         {QStringLiteral("Y"), facts->frame.y()},
                         {QStringLiteral("Width"), facts->frame.width()},
                         {QStringLiteral("Height"), facts->frame.height()}}},
            {QLatin1String(WindowInfoKey::layer), layerOf(*facts)},
            {QLatin1String(WindowInfoKey::number), qint64(facts->window)},
            {QLatin1String(WindowInfoKey::alpha), facts->opacity},
            {QLatin1String(WindowInfoKey::ownerName), owner.localizedName.value_or(QString())},
        };
        // The process id and the title are entered only when known, so readers must expect these
        // keys to be absent; the owner's name is always there, though it may be empty.
        if (facts->pid >= 0) {
            info.insert(QLatin1String(WindowInfoKey::ownerPID), facts->pid);
        }
        if (!facts->title.isEmpty()) {
            info.insert(QLatin1String(WindowInfoKey::name), facts->title);
        }
        list.append(info);
    }
    return list;
}

bool X11WindowList::canCaptureScreen() {
    return X11Windows::shared().canReadScreen();
}
