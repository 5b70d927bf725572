#pragma once

// A section of a settings-like page: a small bold title that always starts at the leading edge,
// over a SettingsCard holding the section's rows. The title is shown exactly as given (plain
// text); an empty title leaves the space of none.

#include "Views/Kit/SettingsCard.h"

#include <QLabel>
#include <QWidget>

class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGroup(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_->text(); }
    SettingsCard* card() const { return card_; }
    // Appends a row to the card.
    void addRow(QWidget* row);
    // Appends the divider that separates two rows of a group.
    void addDivider();

private:
    QLabel* title_;
    SettingsCard* card_;
};

// The line between two rows of a group, with 4 points of space above and below.
class RowDivider : public QWidget {
    Q_OBJECT
public:
    explicit RowDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 9}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
