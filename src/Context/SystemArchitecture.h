#pragma once

// The processor family the program was built for.

#include <cstddef>
#include <functional>

enum class SystemArchitecture : int { Intel = 0, Apple = 1, Unknown = 2 };

SystemArchitecture currentSystemArchitecture();

template <> struct std::hash<SystemArchitecture> {
    std::size_t operator()(SystemArchitecture architecture) const noexcept {
        return std::hash<int>()(static_cast<int>(architecture));
    }
};
