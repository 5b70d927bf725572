#pragma once

// The field with which the user adds websites to a mode: Return adds the typed text, trimmed and
// in lower case, to the end of the mode's sites (saved through the working copy) and empties the
// field. An empty text or a site already in the list is refused with a note under the field, and
// the typed text stays. Main thread.

#include <QWidget>

class ModeWorkingCopy;
class QLabel;
class QLineEdit;

class SiteSelectionField : public QWidget {
    Q_OBJECT
public:
    explicit SiteSelectionField(ModeWorkingCopy& mode, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* note() const { return note_; }

private:
    void submit();

    ModeWorkingCopy& mode_;
    QLineEdit* field_;
    QLabel* note_;
};
