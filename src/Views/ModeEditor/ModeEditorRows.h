#pragma once

// Pieces shared by the groups of the mode editor page: the blue link under a row's title that
// leads to the model library, a title with a line under it, and the 300-pixel pop-up menus whose
// entries show a name and stand for an id.

#include "Models/Language.h"
#include "Models/Model.h"

#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class SwitchButton;

namespace ModeEditorRows {

QPushButton* link(const QString& text, QWidget* parent);
// The title over the widget, both at the leading edge.
QWidget* titled(const QString& title, QWidget* below, QWidget* parent);
// The title and, under it, the subtitle in the secondary colour.
QWidget* titleAndSubtitle(const QString& title, const QString& subtitle, QWidget* parent);
QComboBox* popUp(const QString& accessibleName, QWidget* parent);
// Fills the pop-up with (name, id) entries and chooses `current`, or no entry when none has it;
// quietly, so that no change is reported. The entries are only replaced when they differ, so that
// a redraw (a download's progress) does not disturb an open pop-up.
void fill(QComboBox* popUp, const std::vector<std::pair<QString, QString>>& entries, const QString& current);
// The (name, id) entries of models and of languages.
std::vector<std::pair<QString, QString>> modelEntries(const std::vector<Model>& models);
// The entries of the models offered and, first, of the chosen model when its file is not on disk,
// named so (see notDownloadedName), so that the pop-up never shows a blank choice for it.
std::vector<std::pair<QString, QString>> voiceModelEntries(const std::vector<Model>& offered,
                                                           const std::optional<Model>& missing);
// "Standard (English), not downloaded": a model chosen whose file is not on this computer.
QString notDownloadedName(const Model& model);
std::vector<std::pair<QString, QString>> languageEntries(const std::vector<Language>& languages);
// The id of the pop-up's entry at the index.
QString idAt(const QComboBox* popUp, int index);
// A switch set quietly to the value.
void setQuietly(SwitchButton* button, bool on);

} // namespace ModeEditorRows
