#pragma once

// Asks a running web browser for the address it shows. The Linux implementation reads the
// browser's accessibility tree (the document's URL, else the address field); no command is run.
//
// Any thread may call it; the call blocks until the browser answers or a bounded time-out passes.
// None when the browser has no window, shows no page or does not answer.

#include "Platform/Workspace.h"

#include <QString>
#include <optional>

enum class BrowserAddressKind {
    activeTabOfFrontWindow, // browsers with tabbed windows: the active tab of the front window
    frontDocument,          // browsers asked for their front document
};

class BrowserUrlSource {
public:
    virtual ~BrowserUrlSource() = default;

    // The address exactly as the browser gives it, or none.
    virtual std::optional<QString> currentAddress(const RunningApplication& browser,
                                                  BrowserAddressKind kind) = 0;
};
