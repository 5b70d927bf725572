/*
 * Takes the item at index 0 until none remain, so rows that move up are not skipped.
 */
#include "Views/Kit/LayoutRows.h"

#include <QLayout>
#include <QWidget>

void removeRowsLater(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        // A widget's item does not own the widget, so the row lives on until its deferred
        // deletion.
        delete item;
    }
}
