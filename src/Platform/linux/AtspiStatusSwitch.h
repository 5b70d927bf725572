#pragma once

// The desktop's accessibility switch on a Linux desktop: the property `IsEnabled` of
// `org.a11y.Status` that the accessibility bus launcher (service `org.a11y.Bus`, object
// `/org/a11y/bus`) offers on the session bus. The launcher keeps it in the desktop's
// "toolkit-accessibility" setting, so a change outlasts this process. Firefox follows a change at
// once; Qt applications, Chromium-family browsers and most others read it when they start (GTK 3
// applications publish their interface whatever it says).
//
// Any thread; each call is one D-Bus request that waits at most `timeoutMs`.

#include <optional>

namespace AtspiStatusSwitch {

inline constexpr int timeoutMs = 2000;

// None when there is no session bus or no accessibility bus launcher.
std::optional<bool> isEnabled();
// True when the launcher took the change.
bool setEnabled(bool enabled);

} // namespace AtspiStatusSwitch
