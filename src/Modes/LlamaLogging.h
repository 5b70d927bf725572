#pragma once

// Routes the messages of llama.cpp and ggml into our Logging: errors as errors, warnings as info
// lines, everything else as debug lines. Safe to call many times and from any thread.
void installLlamaLogging();

// Counts users of the llama.cpp backend: the first acquire initialises it, the last release frees it.
void acquireLlamaBackend();
void releaseLlamaBackend();
