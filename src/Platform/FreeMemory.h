#pragma once

// Hands the memory that the allocator holds free back to the system (glibc's malloc_trim, over
// every arena). For the moment after a large release, such as a speech model unloaded or a
// dictation recognised: its many small blocks, freed on the threads that loaded and ran it,
// otherwise stay with the process.
// Any thread; it takes a moment, so it is not for every small free.

void returnFreeMemoryToTheSystem();
