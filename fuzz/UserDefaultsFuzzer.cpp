// defaults.json as the user defaults open it, then a value stored, which writes the file again.

#include "FuzzFiles.h"
#include "Platform/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        UserDefaults defaults(scratchFile(QStringLiteral("defaults.json"), data, size));
        (void)defaults.value(QStringLiteral("activeModeKey"));
        (void)defaults.setValue(QStringLiteral("hasLaunchedBefore"), true);
    }
    clearScratchFolder();
    return 0;
}
