#pragma once

// The window list of an X11 desktop: the window manager's stacking list (EWMH), front to back,
// each window described with the keys of Platform/WindowList.h. Any thread.

#include "Platform/WindowList.h"

class X11WindowList final : public WindowList {
public:
    std::optional<QList<QVariantMap>> copyWindowInfo(quint32 options) override;
    bool canCaptureScreen() override;
};
