/*
 * Maps the user's first preferred language to a catalogue id and writes a chosen id into the
 * active mode. Both functions keep no state of their own.
 */
#include "Views/Onboarding/LanguageChoice.h"

#include "Models/Language.h"
#include "Modes/ModeManager.h"

#include <QRegularExpression>
#include <algorithm>

namespace LanguageChoice {

std::optional<QString> detect(const QStringList& preferredLanguages) {
    if (preferredLanguages.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    // Empty parts are dropped, so "_de" still yields "de", and a text of separators alone leaves
    // no piece at all.
    const QStringList pieces = preferredLanguages.first().split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    const QString& code = pieces.first();
    const auto& languages = Language::allLanguages();
    // The comparison is exact and case-sensitive, and later entries of the preferred list are not
    // tried when the first is unknown.
    const bool known = std::any_of(languages.begin(), languages.end(),
                                   [&code](const Language& language) { return language.id == code; });
    return known ? std::optional<QString>(code) : std::nullopt;
}

bool store(ModeManager& modeManager, const QString& languageID) {
    Mode mode = modeManager.activeMode();
    // An unchanged language counts as success without a save.
    if (mode.language == languageID) {
        return true;
    }
    mode.language = languageID;
    return bool(modeManager.saveMode(mode));
}

} // namespace LanguageChoice
