/*
 * Settled at compile time by the compiler's predefined macros; 32-bit and 64-bit variants count
 * alike.
 */
#include "Context/SystemArchitecture.h"

SystemArchitecture currentSystemArchitecture() {
#if defined(__x86_64__) || defined(__i386__)
    return SystemArchitecture::Intel;
#elif defined(__aarch64__) || defined(__arm__)
    return SystemArchitecture::Apple;
#else
    return SystemArchitecture::Unknown;
#endif
}
