#pragma once

// Another X client holding a key grab on the root window, as a program that owns a global
// shortcut would; released when the object goes.

#include <memory>

class ForeignKeyGrab {
public:
    // `keysymName` as X names it ("F5"); `controlAlt` adds Control and Alt to the grab.
    ForeignKeyGrab(const char* keysymName, bool controlAlt);
    ~ForeignKeyGrab();
    ForeignKeyGrab(const ForeignKeyGrab&) = delete;
    ForeignKeyGrab& operator=(const ForeignKeyGrab&) = delete;

    bool isHeld() const { return held_; }

private:
    void* display_ = nullptr;
    bool held_ = false;
};
