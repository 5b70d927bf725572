#pragma once

// The rules of the vocabulary page, without widgets: the words are the settings store's; the page
// keeps the word being typed. A word is added exactly as typed (spaces kept, duplicates allowed)
// at the end; deleting a word removes every entry equal to it (case-sensitive, canonically
// equivalent texts being equal). A change counts only once settings.json is written: a failed
// write puts the store back, keeps the typed word and tells why (error()). Main thread.

#include <QObject>
#include <QStringList>

class SettingsManager;
struct Settings;

class VocabularyModel : public QObject {
    Q_OBJECT
public:
    explicit VocabularyModel(SettingsManager& settings, QObject* parent = nullptr);

    QStringList words() const;
    const QString& newWord() const { return newWord_; }
    void setNewWord(const QString& word);
    bool canAdd() const { return !newWord_.isEmpty(); }
    const QString& error() const { return error_; }

    void addWord();
    void deleteWord(const QString& word);

Q_SIGNALS:
    void changed();

private:
    bool saveOrRestore(const Settings& changed, const Settings& before);

    SettingsManager& settings_;
    QString newWord_;
    QString error_;
};
