/*
 * Chooses a mode for the frontmost application and resolves the speech and language models of the
 * active mode. modeForFrontmostApplication asks the accessibility manager for the application,
 * tries its address and then its name against the stored modes, and returns a match without
 * activating it. The model getters start from activeMode, so their answers change with it.
 */
#include "Context/AxManager.h"
#include "Context/SystemArchitecture.h"
#include "Foundation/Logging.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeTemplates.h"

// Both names are brought to composed Unicode form, so an "é" stored as one character equals an "e"
// followed by a combining accent. The comparison is otherwise exact, including case, and the first
// match in the order of modes() wins.
std::optional<Mode> ModeManager::findModeForApp(const QString& application) {
    const QString name = application.normalized(QString::NormalizationForm_C);
    for (const Mode& mode : modes()) {
        for (const QString& entry : mode.activationApps) {
            if (entry.normalized(QString::NormalizationForm_C) == name) {
                return mode;
            }
        }
    }
    return std::nullopt;
}

std::optional<Mode> ModeManager::findModeForURL(const QString& url) {
    const QString address = url.toLower();
    for (const Mode& mode : modes()) {
        for (const QString& entry : mode.activationSites) {
            // An empty entry has to be skipped because every address contains the empty string. An
            // entry matches anywhere in the address, in the path as well as in the host.
            if (!entry.isEmpty() && address.contains(entry.toLower())) {
                return mode;
            }
        }
    }
    return std::nullopt;
}

std::optional<Mode> ModeManager::modeForFrontmostApplication() {
    const auto application = axManager_.getWorkspaceApplication();
    if (!application) {
        return std::nullopt;
    }
    logInfo(QStringLiteral("Frontmost app: ") + application->name);
    if (application->url) {
        if (auto mode = findModeForURL(*application->url)) {
            if (mode->key == activeMode().key) {
                // A site match that is already active ends the search here. Going on to the
                // application name could switch away from the mode chosen for the site.
                return std::nullopt;
            }
            logInfo(QStringLiteral("Found mode ") + mode->name + QStringLiteral(" for url ") +
                    *application->url);
            return mode;
        }
    }
    auto mode = findModeForApp(application->name);
    if (!mode || mode->key == activeMode().key) {
        return std::nullopt;
    }
    logInfo(QStringLiteral("Found mode ") + mode->name + QStringLiteral(" for app ") + application->name);
    return mode;
}

std::optional<Model> ModeManager::activeVoiceModel() {
    return modelManager_.getVoiceModel(activeMode().voiceModelID);
}

std::optional<Model> ModeManager::activeLanguageModel() {
    return modelManager_.getLanguageModel(activeMode().languageModelID);
}

Model ModeManager::getVoiceModel() {
    const QString id = activeMode().voiceModelID;
    if (auto model = modelManager_.getVoiceModel(id)) {
        return *model;
    }
    logError(QStringLiteral("Could not find selected model for active mode ") + id);
    // Callers get a usable model value even when the stored id is unknown, unlike
    // activeVoiceModel, which returns none.
    return Model::small();
}

Model ModeManager::recommendedVoiceModel() {
    const bool english = activeMode().language == u"en";
    const bool intel = currentSystemArchitecture() == SystemArchitecture::Intel;
    if (english) {
        return intel ? Model::baseEn() : Model::smallEn();
    }
    return intel ? Model::base() : Model::small();
}

// Appends without clearing, so a second call would list each template twice.
void ModeManager::loadTemplateModes() {
    for (const ModeConfiguration& configuration : modeConfigurations()) {
        templateModes_.push_back(templateMode(configuration));
    }
}

Mode ModeManager::createMode(const Mode& from) {
    Mode mode = from;
    mode.key = makeModeKey(from.name);
    // The source's speech model is not carried over into the new mode.
    mode.voiceModelID = firstDownloadedVoiceModelID();
    return mode;
}
