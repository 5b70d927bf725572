#pragma once

// Window list double: answers the window dictionaries it was given, front to back.

#include "Platform/WindowList.h"

class FakeWindowList final : public WindowList {
public:
    std::optional<QList<QVariantMap>> copyWindowInfo(quint32 options) override {
        requestedOptions.append(options);
        return windows;
    }
    bool canCaptureScreen() override { return screenCapture; }

    std::optional<QList<QVariantMap>> windows = QList<QVariantMap>();
    QList<quint32> requestedOptions;
    bool screenCapture = true;
};
