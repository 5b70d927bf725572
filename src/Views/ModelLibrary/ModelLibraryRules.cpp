/*
 * Maps models, progress values and provider ids to what the views show, keeping no state between
 * calls. cardState() is the one reading of a progress value, and the download window builds both
 * its control and its status line on it. filteredModels() takes the disk check as a callback, so
 * these rules need no model manager.
 */
#include "Views/ModelLibrary/ModelLibraryRules.h"

#include <algorithm>

QString ModelLibraryRules::paneTitle(bool showVoiceModels) {
    return showVoiceModels ? QStringLiteral("Voice models") : QStringLiteral("Language models");
}

std::vector<Model> ModelLibraryRules::filteredModels(const std::vector<Model>& catalogue,
                                                     bool showExperimental,
                                                     const std::function<bool(const Model&)>& isDownloaded) {
    std::vector<Model> listed;
    for (const Model& model : catalogue) {
        if (model.experimental && !showExperimental) {
            continue;
        }
        // A model that is both experimental and deprecated has to pass both tests: the switch on
        // and its file on disk.
        if (model.deprecated && !isDownloaded(model)) {
            continue;
        }
        listed.push_back(model);
    }
    return listed;
}

ModelLibraryRules::CardState ModelLibraryRules::cardState(double progress) {
    // The comparison is exact, so 0.999 is still downloading. Zero, negative values and NaN all
    // end as notDownloaded.
    if (progress == 1.0) {
        return CardState::downloaded;
    }
    return progress > 0 ? CardState::downloading : CardState::notDownloaded;
}

std::optional<ModelLibraryRules::LanguageBadge> ModelLibraryRules::languageBadge(const Model& model) {
    // Tested before isEnglish(), so a model for which both hold gets "Lite", whose help text
    // already names the English limit.
    if (model.isLite()) {
        return LanguageBadge{
            QStringLiteral("Lite"),
            QStringLiteral(
                "This model has been optimized for speed and size. It only supports English at the "
                "moment.\n\nNotice that is its faster and smaller, but takes a hit on accuracy.\n\n"
                "These are the Distil models from the Hugging Face team.")};
    }
    if (model.isEnglish()) {
        return LanguageBadge{QStringLiteral("English"),
                             QStringLiteral("This model can only be used when the selected language is "
                                            "English.\n\nNote that it will be more accurate when used with "
                                            "English than the Multilanguage model")};
    }
    return std::nullopt;
}

QString ModelLibraryRules::providerLogoName(const QString& providerID) {
    if (providerID == IntelligenceProvider::openai().id) {
        return QStringLiteral("ProviderLogoOpenAI");
    }
    if (providerID == IntelligenceProvider::anthropic().id) {
        return QStringLiteral("ProviderLogoAnthropic");
    }
    if (providerID == IntelligenceProvider::groq().id) {
        return QStringLiteral("ProviderLogoGroq");
    }
    if (providerID == IntelligenceProvider::deepgram().id) {
        return QStringLiteral("ProviderLogoDeepgram");
    }
    if (providerID == IntelligenceProvider::ollama().id) {
        return QStringLiteral("ProviderLogoOllama");
    }
    return QStringLiteral("ProviderLogoParlavinetto");
}

// The value is clamped before it is multiplied, so no input can overflow: 7 gives 21, 12 gives 30
// and -2 gives 0.
int ModelLibraryRules::gaugeFillWidth(int value) {
    return 3 * std::clamp(value, 0, 10);
}
