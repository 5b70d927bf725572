/*
 * Words one error alert about a file that could not be read: whether a kept copy is named picks
 * the sentence, and the consequence follows it after a space.
 */
#include "Core/UnreadableFileAlert.h"

#include "Core/Alerts.h"

void alertUnreadableFile(const QString& title, const UnreadableFile& file, const QString& consequence) {
    const QString what = file.keptAs.isEmpty()
                             ? QStringLiteral("%1 cannot be read (%2).").arg(file.path, file.reason)
                             : QStringLiteral("%1 could not be read (%2). It was kept as %3.")
                                   .arg(file.path, file.reason, file.keptAs);
    showErrorAlert(title, what + u' ' + consequence);
}
