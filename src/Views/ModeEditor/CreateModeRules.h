#pragma once

// The rules of the create-mode sheet, apart from the widgets: the template selected when the
// sheet opens, the symbol of a template's tile, the template that "Create" hands on, and how
// strongly a tile's border shows.

#include "Modes/Mode.h"

#include <QString>
#include <optional>
#include <vector>

namespace CreateModeRules {

// The key of the "Messages" template.
QString initialTemplateKey();

// The icon of the first built-in template record whose name equals `templateName` exactly;
// "sparkle" when none does.
QString templateIcon(const QString& templateName);

// The first template whose key equals `selectedKey`; none when no template does.
std::optional<Mode> templateToSubmit(const std::vector<Mode>& templates, const QString& selectedKey);

// 1 for the selected tile, 0.5 for a tile under the pointer, 0 otherwise.
qreal borderOpacity(bool isSelected, bool isHovered);

} // namespace CreateModeRules
