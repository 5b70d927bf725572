/*
 * Pure functions without state, which CreateModeView uses for its first selection and for the
 * template it submits.
 */
#include "Views/ModeEditor/CreateModeRules.h"

#include "Modes/ModeTemplates.h"

#include <algorithm>

namespace CreateModeRules {

// The key is not checked against the templates; if none carries it, templateToSubmit finds nothing
// until another template is selected.
QString initialTemplateKey() {
    return QStringLiteral("messages");
}

QString templateIcon(const QString& templateName) {
    const auto& records = modeConfigurations();
    const auto record = std::find_if(records.begin(), records.end(), [&](const ModeConfiguration& entry) {
        return entry.name == templateName;
    });
    return record == records.end() ? QStringLiteral("sparkle") : record->icon;
}

std::optional<Mode> templateToSubmit(const std::vector<Mode>& templates, const QString& selectedKey) {
    const auto chosen = std::find_if(templates.begin(), templates.end(),
                                     [&](const Mode& entry) { return entry.key == selectedKey; });
    if (chosen == templates.end()) {
        return std::nullopt;
    }
    // Returns a copy, so the result does not depend on the list it was found in.
    return *chosen;
}

// Selection wins over hovering: a selected tile under the pointer gets 1, not 0.5.
qreal borderOpacity(bool isSelected, bool isHovered) {
    if (isSelected) {
        return 1.0;
    }
    return isHovered ? 0.5 : 0.0;
}

} // namespace CreateModeRules
