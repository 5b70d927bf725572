#pragma once

// The page of the "Modes" tab. The mode editor's list of modes takes this place; until then it
// says that modes are not edited in this window yet. It is given the window's selection so that
// the mode editor can switch to the model library (selection.setSelectedTabID("models"), then
// setShowVoiceModels()).

#include "Views/Settings/SettingsContext.h"
#include "Views/Settings/SettingsSelection.h"

#include <QWidget>

QWidget* makeModesTabPage(const SettingsContext& context, SettingsSelection& selection);
