/*
 * Keeps the highlighted index and the lit keys in step: the moves go through setHoverIndex(), and
 * at() does the range check for every lookup by position.
 */
#include "Views/Recording/ModeSwitchSelection.h"

ModeSwitchSelection::ModeSwitchSelection(QStringList keys) : keys_(std::move(keys)) {
    setHoverIndex(0);
}

void ModeSwitchSelection::setKeys(QStringList keys) {
    keys_ = std::move(keys);
    setHoverIndex(hoverIndex_);
}

// Clearing first also drops the pointer's light. An index outside the list is kept but lights
// nothing.
void ModeSwitchSelection::setHoverIndex(int index) {
    hoverIndex_ = index;
    hoverStates_.clear();
    if (const auto key = at(index)) {
        hoverStates_.insert(*key, true);
    }
}

void ModeSwitchSelection::navigateUp() {
    const int index = hoverIndex_ - 1;
    // With no keys this gives -1, which at() turns into no selection.
    setHoverIndex(index < 0 ? static_cast<int>(keys_.size()) - 1 : index);
}

void ModeSwitchSelection::navigateDown() {
    const int index = hoverIndex_ + 1;
    setHoverIndex(index >= keys_.size() ? 0 : index);
}

void ModeSwitchSelection::setRowHover(const QString& key, bool hovering) {
    // The index stays, so Return still takes the highlighted row.
    hoverStates_.insert(key, hovering);
}

std::optional<QString> ModeSwitchSelection::submitted() const {
    return at(hoverIndex_);
}

std::optional<QString> ModeSwitchSelection::forDigit(int digit) const {
    if (digit < 1 || digit > 9) {
        return std::nullopt;
    }
    return at(digit - 1);
}

std::optional<QString> ModeSwitchSelection::at(int index) const {
    if (index < 0 || index >= keys_.size()) {
        return std::nullopt;
    }
    return keys_.at(index);
}
