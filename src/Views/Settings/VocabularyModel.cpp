/*
 * Edits the vocabulary as a copy of the active settings and hands the copy to the settings store
 * to be saved. Typing, adding and deleting end in changed(), and so does a change of the active
 * settings made elsewhere, so a listener needs this one signal.
 */
#include "Views/Settings/VocabularyModel.h"

#include "Core/SettingsManager.h"

VocabularyModel::VocabularyModel(SettingsManager& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    connect(&settings_, &SettingsManager::activeSettingsChanged, this, &VocabularyModel::changed);
}

QStringList VocabularyModel::words() const {
    return settings_.activeSettings().vocabulary;
}

void VocabularyModel::setNewWord(const QString& word) {
    if (word != newWord_) {
        newWord_ = word;
        Q_EMIT changed();
    }
}

bool VocabularyModel::saveOrRestore(const Settings& changed, const Settings& before) {
    if (const auto saved = settings_.saveSettings(changed); !saved) {
        settings_.setActiveSettings(before);
        error_ = QStringLiteral("The vocabulary could not be saved: ") + saved.error();
        return false;
    }
    error_.clear();
    return true;
}

void VocabularyModel::addWord() {
    if (!canAdd()) {
        return;
    }
    const Settings before = settings_.activeSettings();
    Settings changed = before;
    changed.vocabulary.append(newWord_);
    if (saveOrRestore(changed, before)) {
        // Emptied only after a successful save, so a failed one can be tried again without
        // retyping.
        newWord_.clear();
    }
    // The local variable of the same name hides the signal, hence the explicit this.
    Q_EMIT this->changed();
}

void VocabularyModel::deleteWord(const QString& word) {
    const Settings before = settings_.activeSettings();
    Settings changed = before;
    // Both sides are composed first: "e" followed by a combining acute accent matches the single
    // character "é".
    const QString normalized = word.normalized(QString::NormalizationForm_C);
    changed.vocabulary.removeIf(
        [&](const QString& entry) { return entry.normalized(QString::NormalizationForm_C) == normalized; });
    saveOrRestore(changed, before);
    // Emitted after a failed save too, so that the new error text is shown.
    Q_EMIT this->changed();
}
