/*
 * Builds rows and their texts as ordinary Qt widgets, so a row needs no class of its own.
 */
#include "Views/Kit/SettingsRow.h"

#include <QHBoxLayout>

namespace SettingsRow {

QWidget* make(std::initializer_list<QWidget*> items, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    for (QWidget* item : items) {
        // The flexible space is a null pointer, so this test must come before the item is used.
        if (item == flexibleSpace) {
            layout->addStretch(1);
        } else {
            // The row becomes the item's owner, whatever parent it had, and deletes it along with
            // itself.
            item->setParent(row);
            layout->addWidget(item, 0, Qt::AlignVCenter);
        }
    }
    return row;
}

QLabel* label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

} // namespace SettingsRow
