#pragma once

// The rules of the model library's views, apart from the widgets: which catalogue models the
// pane lists, which state a model card shows for a download progress, which language badge a
// model carries, which provider logo it shows and how wide a rating gauge is filled.

#include "Models/Model.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace ModelLibraryRules {

// "Voice models" or "Language models".
QString paneTitle(bool showVoiceModels);

// The catalogue models in the manager's order: experimental ones only while `showExperimental`,
// then deprecated ones only while `isDownloaded` says their file is on disk (asked only for
// deprecated models that are still listed).
std::vector<Model> filteredModels(const std::vector<Model>& catalogue, bool showExperimental,
                                  const std::function<bool(const Model&)>& isDownloaded);

enum class CardState { notDownloaded, downloading, downloaded };
// Downloaded only at exactly 1.0; downloading above 0.
CardState cardState(double progress);

struct LanguageBadge {
    QString label;
    QString help;
};
// "Lite" for a distilled model, else "English" for an English-only one, else none.
std::optional<LanguageBadge> languageBadge(const Model& model);

// The logo asset of a provider id (exact comparison); the maker's logo for any other id.
QString providerLogoName(const QString& providerID);

// The filled width of a rating gauge, 3 pixels per point, within 0 to 30.
int gaugeFillWidth(int value);

} // namespace ModelLibraryRules
