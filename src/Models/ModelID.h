#pragma once

// A provider's model the user may pick when adding a cloud model of their own.

#include "Models/ModelType.h"

#include <QString>

struct ModelID {
    QString id;   // the provider's name for the model, sent in requests
    QString name; // the label shown to the user
    ModelType type = ModelType::language;

    static const ModelID& whisper1();
    static const ModelID& gpt4TurboPreview();
    static const ModelID& gpt4o();
    static const ModelID& gpt4oMini();
};
