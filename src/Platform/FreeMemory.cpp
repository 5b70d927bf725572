/*
 * Trims the heap; the 0 asks for no spare memory at its top.
 */
#include "Platform/FreeMemory.h"

#include <malloc.h>

void returnFreeMemoryToTheSystem() {
    ::malloc_trim(0);
}
