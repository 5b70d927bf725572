#pragma once

// The input sources of the X server: the layout groups of its XKB configuration, read afresh on
// every call. A source's id is "xkb:" followed by the layout (and "(variant)" when it has one) as
// the configuration names them; its name is the group's name ("English (US)"); its category is
// "KeyboardLayout"; every source can be selected, which locks its group. Callable from any thread.

#include "Platform/InputSources.h"
#include "Platform/linux/X11Connection.h"

#include <QStringList>
#include <memory>
#include <mutex>

class XkbInputSources final : public InputSources {
public:
    // Nothing when there is no X server.
    static std::shared_ptr<XkbInputSources> create();

    std::optional<std::vector<InputSource>> inputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;

private:
    struct Session {
        std::mutex mutex;
        std::unique_ptr<X11Connection> connection;
    };
    explicit XkbInputSources(std::unique_ptr<X11Connection> connection);
    // Under the session's lock.
    std::vector<InputSource> readSources();

    std::shared_ptr<Session> session_;
};
