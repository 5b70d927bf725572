#pragma once

// The "Vocabulary" page: what the vocabulary is for, a field with "Add" for a new word (Return
// adds too), and the words with a delete button each. The words help speech recognition spell
// them as the user wants.

#include "Views/Settings/VocabularyModel.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class VocabularyView : public QWidget {
    Q_OBJECT
public:
    explicit VocabularyView(SettingsManager& settings, QWidget* parent = nullptr);

    VocabularyModel& model() { return model_; }
    QLineEdit* wordField() const { return field_; }
    QPushButton* addButton() const { return add_; }
    // The words shown, in order, and the delete button of the row at `index`.
    QStringList shownWords() const;
    QAbstractButton* deleteButton(int index) const;
    QString error() const;

private:
    void refresh();

    VocabularyModel model_;
    QLineEdit* field_;
    QPushButton* add_;
    QLabel* error_;
    QVBoxLayout* list_;
    QStringList shown_;
    QList<QAbstractButton*> deleteButtons_;
};
