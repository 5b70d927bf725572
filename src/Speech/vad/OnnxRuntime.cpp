#include "Speech/vad/OnnxRuntime.h"

#include "Foundation/Logging.h"
#include "Foundation/RuntimeLibrary.h"

#include <mutex>

namespace {

using GetApiBase = const OrtApiBase* (*)();

// The library stays loaded for the life of the process: its sessions and environment are never
// all gone before the exit. The one the program was built against, else the one the system's
// library path finds.
bool load() {
    const auto library = RuntimeLibrary::open({PARLAVINETTO_ONNXRUNTIME_LIBRARY, "libonnxruntime.so.1"});
    if (!library) {
        Logging::error({"Speech detection: could not load onnxruntime:", library.error()});
        return false;
    }
    const auto getApiBase = library.value().function<GetApiBase>("OrtGetApiBase");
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
