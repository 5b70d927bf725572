// settings.json as the settings manager reads it, then written back.

#include "Core/SettingsManager.h"
#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto settings =
        SettingsManager::parseSettingsFile(scratchFile(QStringLiteral("settings.json"), data, size));
    if (settings.ok()) {
        (void)settings.value().toJson().dump(4);
    }
    return 0;
}
