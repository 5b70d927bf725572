#pragma once

// Browser address double: answers a fixed address (or none) and records what it was asked.

#include "Platform/BrowserUrlSource.h"

#include <utility>
#include <vector>

class FakeBrowserUrlSource final : public BrowserUrlSource {
public:
    std::optional<QString> currentAddress(const RunningApplication& browser,
                                          BrowserAddressKind kind) override {
        requests.emplace_back(browser.bundleIdentifier.value_or(QString()), kind);
        return address;
    }

    std::optional<QString> address;
    std::vector<std::pair<QString, BrowserAddressKind>> requests;
};
