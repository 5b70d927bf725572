#pragma once

// The six built-in templates a new mode is made from, in the order the template picker shows
// them, and the template mode built from each. Built once, read-only afterwards.

#include "Modes/Mode.h"
#include "Modes/ModeConfiguration.h"

#include <vector>

// Messages, Email, Note, Meeting, Document, Custom.
const std::vector<ModeConfiguration>& modeConfigurations();

// The mode a template stands for: key = name lower-cased with blanks as "-", the template's
// prompt, examples, realtime output and system audio; everything else as in a new mode.
Mode templateMode(const ModeConfiguration& configuration);
