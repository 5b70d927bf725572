#pragma once

// The browser address read from the browser's accessibility tree: the URL of the web document
// shown in its front window, else the text of its address field (the topmost text field of the
// browser's own interface, which may show the address without its scheme). Asks the given backend (on
// Linux the AT-SPI one) and never runs a command. Any thread; the search of one window is
// bounded in the number of elements it visits and in time.

#include "Platform/AxBackend.h"
#include "Platform/BrowserUrlSource.h"

#include <chrono>
#include <memory>

class AccessibilityBrowserUrlSource final : public BrowserUrlSource {
public:
    explicit AccessibilityBrowserUrlSource(
        std::shared_ptr<AxBackend> backend,
        std::chrono::milliseconds searchTime = std::chrono::milliseconds(4000), int maxElements = 4000);

    std::optional<QString> currentAddress(const RunningApplication& browser,
                                          BrowserAddressKind kind) override;

private:
    std::shared_ptr<AxBackend> backend_;
    std::chrono::milliseconds searchTime_;
    int maxElements_;
};
