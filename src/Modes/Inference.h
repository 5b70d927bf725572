#pragma once

// The global actor of the alternative on-device runner: its isolated work (sampling a token,
// answering an input) runs one at a time across all runners. Work that waits for something
// releases the actor while it waits, so other isolated work can run in the meantime.

#include <mutex>

class Inference {
public:
    static Inference& shared();

    // Held while isolated work runs.
    std::unique_lock<std::mutex> enter() { return std::unique_lock<std::mutex>(mutex_); }

private:
    Inference() = default;
    std::mutex mutex_;
};
