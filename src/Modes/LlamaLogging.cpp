/*
 * Joins the fragments that llama.cpp logs into whole lines, separately for each thread, and passes
 * them on at a matching level. It also counts the holders of the backend under one mutex, so each
 * acquire needs exactly one release.
 */
#include "Modes/LlamaLogging.h"

#include "Foundation/Logging.h"

#include <llama.h>
#include <mutex>
#include <string>

namespace {

// llama.cpp writes one message in several calls; a line is logged once it is complete.
thread_local std::string pendingLine;
thread_local ggml_log_level pendingLevel = GGML_LOG_LEVEL_INFO;

void emit(ggml_log_level level, const std::string& line) {
    if (line.empty()) {
        return;
    }
    const QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    switch (level) {
    case GGML_LOG_LEVEL_ERROR:
        Logging::error({"llama.cpp:", text});
        break;
    case GGML_LOG_LEVEL_WARN:
        Logging::info({"llama.cpp:", text});
        break;
    default:
        Logging::debug({"llama.cpp:", text});
        break;
    }
}

void logCallback(ggml_log_level level, const char* text, void*) {
    // A continuation carries no level of its own, so the level of the message it continues stays
    // in force.
    if (level != GGML_LOG_LEVEL_CONT) {
        pendingLevel = level;
    }
    pendingLine.append(text ? text : "");
    std::string::size_type lineEnd;
    // One fragment may end several lines: with nothing pending, "a\nb\nc" logs a and b and leaves
    // c for the next call.
    while ((lineEnd = pendingLine.find('\n')) != std::string::npos) {
        emit(pendingLevel, pendingLine.substr(0, lineEnd));
        pendingLine.erase(0, lineEnd + 1);
    }
}

std::mutex backendMutex;
int backendUsers = 0;

} // namespace

void installLlamaLogging() {
    static std::once_flag once;
    std::call_once(once, [] { llama_log_set(logCallback, nullptr); });
}

void acquireLlamaBackend() {
    installLlamaLogging();
    std::lock_guard lock(backendMutex);
    if (backendUsers++ == 0) {
        llama_backend_init();
    }
}

void releaseLlamaBackend() {
    std::lock_guard lock(backendMutex);
    if (--backendUsers == 0) {
        llama_backend_free();
    }
}
