#pragma once

// Watches every key press on the desktop, whichever application has the focus, without taking
// the key away from it. Used to notice the copy and cut keys. Main thread only; `keyPressed` is
// emitted on the main thread.

#include <QObject>
#include <QString>

class KeyMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts watching; false when the desktop offers no way to watch keys (then nothing is seen).
    virtual bool start() = 0;

Q_SIGNALS:
    // `text`: what the key types without modifiers in the current layout ("c", "x", ...);
    // `modifiers`: the held modifiers as a KeyCombination mask.
    void keyPressed(const QString& text, int modifiers);
};
