/*
 * Builds the model library's pane from the context's model manager and that manager's own HTTP
 * client.
 */
#include "Views/Settings/ModelsTabPage.h"

#include "Models/ModelManager.h"
#include "Views/ModelLibrary/ModelsView.h"

QWidget* makeModelsTabPage(const SettingsContext& context, SettingsSelection& selection) {
    return new ModelsView(context.modelManager, selection, context.modelManager.httpClient());
}
