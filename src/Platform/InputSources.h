#pragma once

// The keyboard input sources of the desktop: the enabled ones and the current one. Callable from
// any thread.

#include "Platform/InputSource.h"

#include <optional>
#include <vector>

class InputSources {
public:
    virtual ~InputSources() = default;

    // The enabled sources in their configured order; none when they cannot be read.
    virtual std::optional<std::vector<InputSource>> inputSources() = 0;
    // None when the sources cannot be read.
    virtual std::optional<InputSource> currentKeyboardInputSource() = 0;
};
