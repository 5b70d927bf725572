#pragma once

// A shared library loaded while the program runs, for what it needs only once a user asks for
// it. A loaded library stays for the life of the process: objects it made may outlive any owner.

#include "Foundation/Result.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>

class RuntimeLibrary {
public:
    // The first of `names` that loads: a path, or a name the system's library path finds. The
    // error names each one tried and why it did not load.
    static Result<RuntimeLibrary, QString> open(std::initializer_list<QByteArray> names);

    // The library's function of that name, or null.
    template <typename Function>
    Function function(const char* name) const {
        return reinterpret_cast<Function>(address(name));
    }

private:
    explicit RuntimeLibrary(void* handle) : handle_(handle) {}
    void* address(const char* name) const;

    void* handle_;
};
