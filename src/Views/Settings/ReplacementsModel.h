#pragma once

// The rules of the text replacements page, without widgets: the list is the settings store's, the
// page keeps only the entry being edited (the draft) and whether the editor panel is open, in
// create or edit mode. Saving an edited entry gives it a new id at the same place and closes the
// panel; creating puts the new entry at the top and keeps the panel open with a fresh draft;
// deleting removes every entry of that id and closes the panel. A change counts only once
// settings.json is written: a failed write puts the store back as it was, keeps the draft and
// the panel, and tells why (error()). Main thread.

#include "Core/Replacement.h"
#include "Foundation/Result.h"

#include <QList>
#include <QObject>

class SettingsManager;
struct Settings;

class ReplacementsModel : public QObject {
    Q_OBJECT
public:
    explicit ReplacementsModel(SettingsManager& settings, QObject* parent = nullptr);

    QList<Replacement> replacements() const;

    bool isSheetShown() const { return sheetShown_; }
    bool isEditing() const { return editing_; }
    bool showsExamples() const { return showsExamples_; }
    const Replacement& draft() const { return draft_; }
    // Why the last change could not be saved; empty after a change that was.
    const QString& error() const { return error_; }
    // A draft whose original or replacement has no characters (spaces count as text).
    bool isIncomplete() const { return draft_.original.isEmpty() || draft_.with.isEmpty(); }

    void createReplacement();
    void editReplacement(const Replacement& replacement);
    void closeSheet();
    void toggleExamples();
    void setDraftOriginal(const QString& text);
    void setDraftWith(const QString& text);

    // The editor's primary button: nothing while the draft is incomplete.
    void save();
    void remove(const Replacement& replacement);

    static Replacement freshDraft();

Q_SIGNALS:
    // Any change of what the page shows: the list, the draft, the panel, the error.
    void changed();
    // A created entry was saved and the panel stays open with a fresh draft for the next one.
    void nextDraftStarted();

private:
    // Saves the settings; on failure the store gets `before` back and error() the reason.
    bool saveOrRestore(const Settings& changed, const Settings& before);

    SettingsManager& settings_;
    bool sheetShown_ = false;
    bool editing_ = false;
    bool showsExamples_ = false;
    Replacement draft_ = freshDraft();
    QString error_;
};
