#pragma once

// Rules of the mode editor's model choices that both editor pages follow, the ordinary mode's
// and the special mode's: which languages a voice model offers, and the model a choice falls
// back to when the model it names is no longer offered.

#include "Models/Language.h"
#include "Models/Model.h"

#include <QString>
#include <optional>
#include <vector>

namespace ModeChoiceRules {

// The streaming cloud model's languages for "pv-deepgram-nova-2", every language otherwise.
const std::vector<Language>& languagesFor(const QString& voiceModelID);

// The id of the first offered model when `current` names none of them; nothing when it names
// one, or when nothing is offered (the choice then stays as it is).
std::optional<QString> correctedModelID(const std::vector<Model>& offered, const QString& current);

} // namespace ModeChoiceRules
