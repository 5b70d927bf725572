#pragma once

// What the mode list shows of each mode, in the mode manager's order: the name, the line under it
// (the voice model's display name, marked ", not downloaded" when it runs on this computer and
// its file is not there, " - ", the language's name; an unknown model gives an empty name),
// whether it is the active mode and whether it is the special Parla mode.

#include "Modes/Mode.h"

#include <QString>
#include <vector>

class ModeManager;
class ModelManager;

struct ModeListEntry {
    Mode mode;
    QString subtitle;
    bool isActive = false;
    bool isParlaMode = false;

    bool operator==(const ModeListEntry& other) const;
};

std::vector<ModeListEntry> modeListEntries(ModeManager& modeManager, const ModelManager& modelManager);
