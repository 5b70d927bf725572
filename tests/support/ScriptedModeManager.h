#pragma once

// A mode manager whose active mode (and, when set, active voice model) is whatever the test
// says; everything else is the real manager's. Lookups go to the real model catalogue.

#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"

#include <mutex>

class ScriptedModeManager final : public ModeManager {
public:
    ScriptedModeManager(ModelManager& models, AxManager& ax)
        : ModeManager(models, ax, nullptr), models_(models) {}

    void setMode(Mode mode) {
        std::lock_guard lock(mutex_);
        mode_ = std::move(mode);
    }
    // Stands in for the catalogue's answer (for models the catalogue cannot hold, like a user-added one).
    void setVoiceModel(std::optional<Model> model) {
        std::lock_guard lock(mutex_);
        voiceModel_ = std::move(model);
    }

    Mode activeMode() override {
        std::lock_guard lock(mutex_);
        return mode_;
    }
    std::optional<Model> activeVoiceModel() override {
        {
            std::lock_guard lock(mutex_);
            if (voiceModel_) {
                return voiceModel_;
            }
        }
        return models_.getVoiceModel(activeMode().voiceModelID);
    }
    Model getVoiceModel() override { return activeVoiceModel().value_or(Model::small()); }
    std::optional<Model> activeLanguageModel() override {
        return models_.getLanguageModel(activeMode().languageModelID);
    }

private:
    ModelManager& models_;
    std::mutex mutex_;
    Mode mode_;
    std::optional<Model> voiceModel_;
};
