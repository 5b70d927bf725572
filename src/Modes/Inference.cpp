/*
 * Creates the one shared instance on first use, thread-safely.
 */
#include "Modes/Inference.h"

Inference& Inference::shared() {
    static Inference instance;
    return instance;
}
