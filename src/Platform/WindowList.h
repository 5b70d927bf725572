#pragma once

// The desktop's list of windows, front to back, each as a dictionary with the keys below. The
// Linux implementation reads the window manager's stacking list (EWMH) from the X server.
//
// Any thread may call it. None when the list cannot be read (no display).

#include <QList>
#include <QVariantMap>
#include <optional>

namespace WindowInfoKey {
inline constexpr char bounds[] = "kCGWindowBounds"; // map of "X", "Y", "Width", "Height"
inline constexpr char layer[] = "kCGWindowLayer";
inline constexpr char ownerPID[] = "kCGWindowOwnerPID";
inline constexpr char ownerName[] = "kCGWindowOwnerName";
inline constexpr char name[] = "kCGWindowName";
inline constexpr char number[] = "kCGWindowNumber";
inline constexpr char alpha[] = "kCGWindowAlpha";
inline constexpr char memoryUsage[] = "kCGWindowMemoryUsage";
} // namespace WindowInfoKey

namespace WindowListOption {
inline constexpr quint32 onScreenOnly = 0x1;
inline constexpr quint32 excludeDesktopElements = 0x10;
} // namespace WindowListOption

class WindowList {
public:
    virtual ~WindowList() = default;

    // The windows chosen by the options (WindowListOption), front to back.
    virtual std::optional<QList<QVariantMap>> copyWindowInfo(quint32 options) = 0;
    // Whether this process may read what the screen shows.
    virtual bool canCaptureScreen() = 0;
};
