/*
 * Times each report against the last one passed; a finished report also restarts the interval.
 */
#include "Models/ProgressGate.h"

bool ProgressGate::pass(int64_t nowMs, bool finished) {
    if (!finished && nowMs - lastPassedMs_.load() < intervalMs_) {
        return false;
    }
    lastPassedMs_.store(nowMs);
    return true;
}
