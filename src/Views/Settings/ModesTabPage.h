#pragma once

// The page of the "Modes" tab: the mode list and the mode editors (ModesListView). It is given
// the window's selection so that an editor can switch to the model library.

#include "Views/Kit/SettingsSelection.h"
#include "Views/Settings/SettingsContext.h"

#include <QWidget>

QWidget* makeModesTabPage(const SettingsContext& context, SettingsSelection& selection);
