#pragma once

// The page of the "AI Models" tab. The model library's pane takes this place; until then it says
// that models are not managed in this window yet. The pane lists voice models while
// selection.showVoiceModels() is true, language models otherwise, and its own picker writes it.

#include "Views/Settings/SettingsContext.h"
#include "Views/Settings/SettingsSelection.h"

#include <QWidget>

QWidget* makeModelsTabPage(const SettingsContext& context, SettingsSelection& selection);
