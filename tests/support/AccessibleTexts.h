#pragma once

// What another application's windows say, read over the session's accessibility bus: the title,
// value and description of every element of every window of the process, in tree order, empty
// texts left out. The application must show itself to the bus (Qt: QT_LINUX_ACCESSIBILITY_ALWAYS_ON).

#include <QStringList>

QStringList accessibleTexts(qint64 processId);
