#pragma once

// The rules of the language page: the language detected from the user's preferred languages,
// and storing a choice in the active mode.

#include <QString>
#include <QStringList>
#include <optional>

class ModeManager;

namespace LanguageChoice {

// The catalogue id of the user's first preferred language: its part before the first "-" (or
// "_"), when the catalogue has exactly that id ("de" for "de-CH"; none for "nb-NO", whose
// catalogue id is "no"). None when the list is empty or the language is unknown.
std::optional<QString> detect(const QStringList& preferredLanguages);

// Writes the language into the active mode, unless it already has it; false when the mode
// could not be saved.
bool store(ModeManager& modeManager, const QString& languageID);

} // namespace LanguageChoice
