#include "Speech/vad/OnnxRuntime.h"

#include "Foundation/Logging.h"

#include <dlfcn.h>
#include <mutex>

namespace {

using GetApiBase = const OrtApiBase* (*)();

// The library the program was built against, else the one the system's library path finds.
void* openLibrary() {
    for (const char* name : {PARLAVINETTO_ONNXRUNTIME_LIBRARY, "libonnxruntime.so.1"}) {
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
            return library;
        }
        Logging::error({"Speech detection: could not load", name, ":", dlerror()});
    }
    return nullptr;
}

// The library stays loaded for the life of the process: its sessions and environment are never
// all gone before the exit.
bool load() {
    void* library = openLibrary();
    if (library == nullptr) {
        return false;
    }
    const auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(library, "OrtGetApiBase"));
    const OrtApiBase* base = getApiBase ? getApiBase() : nullptr;
    const OrtApi* api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
    if (api == nullptr) {
        Logging::error({"Speech detection: onnxruntime", base ? base->GetVersionString() : "(unknown)",
                        "does not offer interface version", ORT_API_VERSION});
        return false;
    }
    Ort::InitApi(api);
    return true;
}

} // namespace

bool loadOnnxRuntime() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}
