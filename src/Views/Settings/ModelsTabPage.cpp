#include "Views/Settings/ModelsTabPage.h"

#include "Views/Settings/PlaceholderPage.h"

QWidget* makeModelsTabPage(const SettingsContext&, SettingsSelection&) {
    return makePlaceholderPage(QStringLiteral("Models cannot be managed in this window yet."));
}
