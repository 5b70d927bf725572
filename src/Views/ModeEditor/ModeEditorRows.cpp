/*
 * Builds the small widgets of the mode editor's rows and fills their pop-ups. The entry builders
 * turn models and languages into (name, id) pairs, fill() puts such pairs into a combo box with
 * the id as item data, and idAt() reads that id back from it. Nothing is kept between calls; the
 * widgets belong to the parents the caller hands in.
 */
#include "Views/ModeEditor/ModeEditorRows.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/WheelNeedsFocus.h"
#include "Views/ModeEditor/EditorLabels.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ModeEditorRows {

// The parent must not be null: the accent colour is read from its palette, once, and written into
// the style sheet.
QPushButton* link(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(10);
    button->setFont(font);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; color: %1; text-align: left; }")
            .arg(KitColors::accent(parent->palette()).name()));
    return button;
}

// Takes over the widget: it gets the new column as its parent, whatever parent it had, and is
// deleted with the column.
QWidget* titled(const QString& title, QWidget* below, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* label = new QLabel(title, column);
    layout->addWidget(label);
    below->setParent(column);
    layout->addWidget(below, 0, Qt::AlignLeft);
    return column;
}

QWidget* titleAndSubtitle(const QString& title, const QString& subtitle, QWidget* parent) {
    return titled(title, EditorLabels::secondary(subtitle, parent), parent);
}

QComboBox* popUp(const QString& accessibleName, QWidget* parent) {
    auto* box = new QComboBox(parent);
    WheelNeedsFocus::apply(box);
    box->setAccessibleName(accessibleName);
    box->setFixedWidth(300);
    return box;
}

void fill(QComboBox* popUp, const std::vector<std::pair<QString, QString>>& entries, const QString& current) {
    // In force until the function returns, so that clear(), addItem() and setCurrentIndex() all
    // stay silent.
    const QSignalBlocker quiet(popUp);
    bool same = popUp->count() == static_cast<int>(entries.size());
    // Stops at the first difference; with unequal counts it does not start, so the index stays
    // inside both lists.
    for (int index = 0; same && index < popUp->count(); ++index) {
        same = popUp->itemText(index) == entries[index].first && idAt(popUp, index) == entries[index].second;
    }
    if (!same) {
        popUp->clear();
        for (const auto& [name, id] : entries) {
            popUp->addItem(name, id);
        }
    }
    // Needed even after a refill, since the first item added to an empty box becomes current.
    // findData() gives -1 for an id no entry has, and -1 leaves the box without a choice.
    popUp->setCurrentIndex(popUp->findData(current));
}

std::vector<std::pair<QString, QString>> modelEntries(const std::vector<Model>& models) {
    std::vector<std::pair<QString, QString>> entries;
    entries.reserve(models.size());
    for (const Model& model : models) {
        entries.emplace_back(model.displayName(), model.id);
    }
    return entries;
}

std::vector<std::pair<QString, QString>> voiceModelEntries(const std::vector<Model>& offered,
                                                           const std::optional<Model>& missing) {
    std::vector<std::pair<QString, QString>> entries;
    if (missing) {
        entries.emplace_back(notDownloadedName(*missing), missing->id);
    }
    for (auto& entry : modelEntries(offered)) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

QString notDownloadedName(const Model& model) {
    return model.displayName() + QStringLiteral(", not downloaded");
}

std::vector<std::pair<QString, QString>> languageEntries(const std::vector<Language>& languages) {
    std::vector<std::pair<QString, QString>> entries;
    entries.reserve(languages.size());
    for (const Language& language : languages) {
        entries.emplace_back(language.name, language.id);
    }
    return entries;
}

QString idAt(const QComboBox* popUp, int index) {
    return popUp->itemData(index).toString();
}

void setQuietly(SwitchButton* button, bool on) {
    const QSignalBlocker quiet(button);
    button->setChecked(on);
}

} // namespace ModeEditorRows
