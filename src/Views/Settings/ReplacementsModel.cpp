/*
 * Turns the page's actions into changes of the draft or of the stored settings and reports them
 * through one signal, changed. Changes to the list work on a copy of the active settings and pass
 * through saveOrRestore, which decides whether the panel and draft may move on. Listeners fetch
 * the state again instead of receiving it with the signal.
 */
#include "Views/Settings/ReplacementsModel.h"

#include "Core/SettingsManager.h"

#include <QUuid>

ReplacementsModel::ReplacementsModel(SettingsManager& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    // Changes made to the store from elsewhere reach the page by the same signal.
    connect(&settings_, &SettingsManager::activeSettingsChanged, this, &ReplacementsModel::changed);
}

Replacement ReplacementsModel::freshDraft() {
    return {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QString(), QString()};
}

QList<Replacement> ReplacementsModel::replacements() const {
    return settings_.activeSettings().replacements;
}

void ReplacementsModel::createReplacement() {
    draft_ = freshDraft();
    editing_ = false;
    sheetShown_ = true;
    error_.clear();
    Q_EMIT changed();
}

void ReplacementsModel::editReplacement(const Replacement& replacement) {
    draft_ = replacement;
    editing_ = true;
    sheetShown_ = true;
    error_.clear();
    Q_EMIT changed();
}

// Draft and error stay: after a failed save the page can still show the reason once the panel is
// closed.
void ReplacementsModel::closeSheet() {
    sheetShown_ = false;
    Q_EMIT changed();
}

void ReplacementsModel::toggleExamples() {
    showsExamples_ = !showsExamples_;
    Q_EMIT changed();
}

void ReplacementsModel::setDraftOriginal(const QString& text) {
    if (draft_.original != text) {
        draft_.original = text;
        Q_EMIT changed();
    }
}

void ReplacementsModel::setDraftWith(const QString& text) {
    if (draft_.with != text) {
        draft_.with = text;
        Q_EMIT changed();
    }
}

bool ReplacementsModel::saveOrRestore(const Settings& changed, const Settings& before) {
    if (const auto saved = settings_.saveSettings(changed); !saved) {
        settings_.setActiveSettings(before);
        error_ = QStringLiteral("The replacement could not be saved: ") + saved.error();
        return false;
    }
    error_.clear();
    return true;
}

// With A, B, C stored, saving an edited B gives A, B', C, and creating D then gives D, A, B', C.
void ReplacementsModel::save() {
    if (isIncomplete()) {
        return;
    }
    const Settings before = settings_.activeSettings();
    Settings changed = before;
    qsizetype index = -1;
    for (qsizetype i = 0; i < changed.replacements.size(); ++i) {
        if (changed.replacements[i].id == draft_.id) {
            index = i;
            break;
        }
    }
    bool nextDraft = false;
    // The id found in the store decides between replacing and inserting, not editing_.
    if (index >= 0) {
        // An edited entry gets a new identity at the same place.
        changed.replacements[index] = {freshDraft().id, draft_.original, draft_.with};
        if (saveOrRestore(changed, before)) {
            sheetShown_ = false;
        }
    } else {
        changed.replacements.insert(0, draft_);
        if (saveOrRestore(changed, before)) {
            draft_ = freshDraft();
            nextDraft = true;
        }
    }
    // Sent after a failure too, since the error text has changed. The local variable named changed
    // hides the signal, hence this->.
    Q_EMIT this->changed();
    // Comes after changed, so the fields already show the empty draft when the focus moves.
    if (nextDraft) {
        Q_EMIT nextDraftStarted();
    }
}

void ReplacementsModel::remove(const Replacement& replacement) {
    const Settings before = settings_.activeSettings();
    Settings changed = before;
    changed.replacements.removeIf([&](const Replacement& entry) { return entry.id == replacement.id; });
    if (saveOrRestore(changed, before)) {
        sheetShown_ = false;
        draft_ = freshDraft();
    }
    Q_EMIT this->changed();
}
