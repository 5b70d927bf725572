#pragma once

// SIGTERM (logout, shutdown), SIGINT (Ctrl+C) and SIGHUP (the terminal went away) as a Qt signal
// on the thread that made the object, so that the application can save what it holds and quit
// cleanly. The handler only writes the signal's number to a socket pair (the self-pipe pattern);
// a socket notifier reads it in the event loop. Only the first such signal is reported: the ones
// that follow while the application quits (a logout often sends SIGHUP after SIGTERM) are
// swallowed, so they cannot cut the saving short. SIGKILL still ends the process.
//
// One object per process, made on the main thread before the event loop runs; destroying it
// restores the default actions.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignal();

    int sockets_[2] = {-1, -1};
    bool reported_ = false;
    QSocketNotifier* notifier_ = nullptr;
};
