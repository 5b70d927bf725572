#pragma once

// The page of the "AI Models" tab: the model library's pane, listing voice models while
// selection.showVoiceModels() is true, language models otherwise; its own switch writes it.

#include "Views/Kit/SettingsSelection.h"
#include "Views/Settings/SettingsContext.h"

#include <QWidget>

QWidget* makeModelsTabPage(const SettingsContext& context, SettingsSelection& selection);
