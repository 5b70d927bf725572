#include "Views/Settings/ModesTabPage.h"

#include "Views/Settings/PlaceholderPage.h"

QWidget* makeModesTabPage(const SettingsContext&, SettingsSelection&) {
    return makePlaceholderPage(QStringLiteral("Modes cannot be edited in this window yet."));
}
