/*
 * Connects a working copy's save signals to an indicator and an error note, so that a new outcome
 * replaces the earlier one.
 */
#include "Views/ModeEditor/SaveFeedback.h"

#include "Views/Kit/SavedIndicator.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"

#include <QLabel>

void showSaveOutcomes(ModeWorkingCopy& copy, SavedIndicator* saved, QLabel* errorNote) {
    // `saved` is the context that ends both connections, so `errorNote` must live at least as
    // long.
    QObject::connect(&copy, &ModeWorkingCopy::saved, saved, [saved, errorNote] {
        errorNote->hide();
        saved->showSaved();
    });
    QObject::connect(&copy, &ModeWorkingCopy::saveFailed, saved, [saved, errorNote](const QString& reason) {
        saved->hideSaved();
        errorNote->setText(QStringLiteral("Not saved: ") + reason);
        errorNote->show();
    });
}
