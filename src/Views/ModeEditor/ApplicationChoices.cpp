/*
 * Sorts applications by a simplified form of their names and then drops nameless ones and repeats.
 */
#include "Views/ModeEditor/ApplicationChoices.h"

#include <QSet>
#include <algorithm>

namespace {

// The name without letter case and accents: "Éditeur" reads as "editeur".
QString readingKey(const QString& name) {
    QString key;
    // Form KD splits "É" into "E" and a combining accent; the accent is a non-spacing mark and is
    // dropped.
    for (const QChar character : name.normalized(QString::NormalizationForm_KD)) {
        if (character.category() != QChar::Mark_NonSpacing) {
            key.append(character);
        }
    }
    return key.toCaseFolded();
}

} // namespace

std::vector<InstalledApplication> applicationChoices(std::vector<InstalledApplication> installed) {
    std::vector<std::pair<QString, InstalledApplication>> keyed;
    keyed.reserve(installed.size());
    for (InstalledApplication& application : installed) {
        // std::move is only a cast here: the key is computed from the intact name before
        // emplace_back moves the application.
        keyed.emplace_back(readingKey(application.name), std::move(application));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& left, const auto& right) {
        if (left.first != right.first) {
            return left.first < right.first;
        }
        // Equal keys fall back to the exact name: "Editeur" comes before "éditeur", and both stay
        // in the list. Applications with identical names keep their incoming order, so the first
        // one installed lists is the one kept.
        return left.second.name < right.second.name;
    });
    std::vector<InstalledApplication> choices;
    QSet<QString> names;
    for (auto& [key, application] : keyed) {
        if (application.name.isEmpty() || names.contains(application.name)) {
            continue;
        }
        names.insert(application.name);
        choices.push_back(std::move(application));
    }
    return choices;
}
