#include "Views/ModeEditor/ModeChoiceRules.h"

#include <algorithm>

namespace ModeChoiceRules {

const std::vector<Language>& languagesFor(const QString& voiceModelID) {
    return voiceModelID == Model::pvDeepgramNova2().id ? Language::streamingLanguages()
                                                       : Language::allLanguages();
}

std::optional<QString> correctedModelID(const std::vector<Model>& offered, const QString& current) {
    if (offered.empty()) {
        return std::nullopt;
    }
    const bool isOffered =
        std::any_of(offered.begin(), offered.end(), [&](const Model& model) { return model.id == current; });
    if (isOffered) {
        return std::nullopt;
    }
    return offered.front().id;
}

} // namespace ModeChoiceRules
