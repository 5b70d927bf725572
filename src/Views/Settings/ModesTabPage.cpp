/*
 * Hands the mode list its two managers, the window's selection and the callback for download
 * prompts.
 */
#include "Views/Settings/ModesTabPage.h"

#include "Views/ModeEditor/ModesListView.h"

QWidget* makeModesTabPage(const SettingsContext& context, SettingsSelection& selection) {
    return new ModesListView(
        {context.modelManager, context.modeManager, selection, context.showModelDownload});
}
