#pragma once

// The quick mode switcher's choice among the modes, by their keys in list order: the row the
// keyboard highlights (Up and Down wrap around), the rows the pointer lights, Return on the
// highlighted row, and Alt with a digit for the first nine rows. A position outside the list
// selects nothing. Plain values.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class ModeSwitchSelection {
public:
    // Starts with the first row highlighted.
    explicit ModeSwitchSelection(QStringList keys = {});

    // A new list (the modes changed); the highlight keeps its position.
    void setKeys(QStringList keys);
    const QStringList& keys() const { return keys_; }

    int hoverIndex() const { return hoverIndex_; }
    bool isHighlighted(const QString& key) const { return hoverStates_.value(key, false); }

    void setHoverIndex(int index);
    void navigateUp();
    void navigateDown();
    void setRowHover(const QString& key, bool hovering);
    // The key of the highlighted row, none when the highlight lies outside the list.
    std::optional<QString> submitted() const;
    // The key of the row for Alt and `digit` (1 is the first row), none for 0 and a digit
    // beyond the list.
    std::optional<QString> forDigit(int digit) const;

private:
    std::optional<QString> at(int index) const;

    QStringList keys_;
    QHash<QString, bool> hoverStates_;
    int hoverIndex_ = 0;
};
