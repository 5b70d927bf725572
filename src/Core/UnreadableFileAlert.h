#pragma once

// Tells the user about a file of theirs that the program could not read: one alert that names the
// file, says why, where the copy was kept when the file was set aside (see keepUnreadableFileAside),
// and what that means for the user until the file is mended. Any thread, like the alerts.

#include <QString>

struct UnreadableFile {
    QString path;
    QString reason;
    // Where the file was kept aside; empty when it was left where it is.
    QString keptAs;
};

void alertUnreadableFile(const QString& title, const UnreadableFile& file, const QString& consequence);
