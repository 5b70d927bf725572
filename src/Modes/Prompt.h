#pragma once

// A named instruction for a language model with its examples, in the order they are sent.
// Recognised by its `id` text.

#include "Modes/PromptExample.h"

#include <QString>
#include <vector>

struct Prompt {
    QString id;
    QString name;
    QString content;
    QString description;
    std::vector<PromptExample> examples;
};
