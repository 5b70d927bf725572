/*
 * Supplies the selectable provider models as function-local statics, each built on its first call
 * and then shared by reference; entries that name no type keep the struct's default, language.
 */
#include "Models/ModelID.h"

const ModelID& ModelID::whisper1() {
    static const ModelID value{QStringLiteral("whisper-1"), QStringLiteral("Whisper"), ModelType::voice};
    return value;
}

const ModelID& ModelID::gpt4TurboPreview() {
    static const ModelID value{QStringLiteral("gpt-4-turbo-preview"), QStringLiteral("GPT-4 Turbo")};
    return value;
}

const ModelID& ModelID::gpt4o() {
    static const ModelID value{QStringLiteral("gpt-4o"), QStringLiteral("GPT-4o")};
    return value;
}

const ModelID& ModelID::gpt4oMini() {
    static const ModelID value{QStringLiteral("gpt-4o-mini-2024-07-18"), QStringLiteral("GPT-4o-mini")};
    return value;
}
