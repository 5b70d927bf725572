#pragma once

// The built-in model lists, in the order the views show them. Each list is built once, on first
// use, holds copies of the catalogue constants of Model, and never changes.

#include "Models/Model.h"

#include <QString>
#include <vector>

const std::vector<Model>& cloudVoiceModelList();
const std::vector<Model>& localVoiceModelList();
// cloudVoiceModelList() followed by localVoiceModelList().
const std::vector<Model>& allVoiceModelList();
const std::vector<Model>& cloudLanguageModelList();
const std::vector<Model>& localLanguageModelList();
// cloudLanguageModelList() followed by localLanguageModelList().
const std::vector<Model>& allLanguageModelList();

// The CoreML model folder (no trailing "/"), below the support folder; built once.
const QString& coreMLModelsFolderPath();
