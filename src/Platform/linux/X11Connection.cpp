#include "Platform/linux/X11Connection.h"

#include <X11/Xlib.h>
#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex errorsMutex;
// Never destroyed: a connection may close during the process's exit, from a thread that is
// still typing, after the static objects are gone.
std::map<Display*, int>& pendingErrors() {
    static auto* errors = new std::map<Display*, int>;
    return *errors;
}

int keepError(Display* display, XErrorEvent* event) {
    const std::lock_guard lock(errorsMutex);
    auto& errors = pendingErrors();
    if (errors.find(display) != errors.end() && errors[display] == 0) {
        errors[display] = event->error_code;
    }
    return 0;
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
    static std::once_flag handlerInstalled;
    std::call_once(handlerInstalled, [] { XSetErrorHandler(keepError); });
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    {
        const std::lock_guard lock(errorsMutex);
        pendingErrors()[display] = 0;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display) : display_(display) {}

X11Connection::~X11Connection() {
    XCloseDisplay(display_);
    const std::lock_guard lock(errorsMutex);
    pendingErrors().erase(display_);
}

int X11Connection::fileDescriptor() const {
    return ConnectionNumber(display_);
}

int X11Connection::sync() {
    // Another library in the process may have installed its own handler since; the errors of
    // this request batch must reach ours.
    const auto previous = XSetErrorHandler(keepError);
    XSync(display_, False);
    XSetErrorHandler(previous);
    const std::lock_guard lock(errorsMutex);
    return std::exchange(pendingErrors()[display_], 0);
}
