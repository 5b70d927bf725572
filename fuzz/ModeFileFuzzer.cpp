// A mode file as the mode manager reads it, then written back as the manager saves a mode.

#include "FuzzFiles.h"
#include "Modes/Mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ModeFileContent content = readModeFile(scratchFile(QStringLiteral("mode.json"), data, size));
    (void)content.mode.toJson().dump(4);
    return 0;
}
