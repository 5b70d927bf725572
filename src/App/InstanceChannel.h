#pragma once

// One running application per user and display. The first start listens on a local socket in
// a folder only the user can enter (the user's runtime folder, or a folder of the user's own in
// the temporary folder), and checks that its peers are the same user; a later start hands its
// arguments (URLs and files) to it, once it has checked that the listener is the same user too,
// and exits.
//
// Messages are UTF-8 lines, one argument each, ended by closing the connection; a message longer
// than 64 KiB is dropped. A start without arguments sends one empty line, which arrives as an
// empty list: the running instance then shows itself. Main thread.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maximumMessageBytes = 64 * 1024;

    // `socketPath` defaults to defaultSocketPath().
    explicit InstanceChannel(QString socketPath = {}, QObject* parent = nullptr);

    // "parlavinetto-<display>.socket" in $XDG_RUNTIME_DIR when that is a folder only the user can
    // enter, else in "parlavinetto-<uid>" of the temporary folder, which is made for it (mode
    // 0700). Empty, with the reason logged, when that folder is not the user's alone (another
    // user made it first, or others may enter it): then no start finds another.
    static QString defaultSocketPath();

    // Sends the arguments to a running instance of the same user; false when none answers, or
    // when the listener belongs to another user (it is then told nothing).
    bool sendToRunningInstance(const QStringList& arguments, int timeoutMs = 2000);
    // Starts listening, replacing a socket that no instance answers on; false on failure.
    bool listen();

    const QString& socketPath() const { return socketPath_; }

    // Turns command-line arguments into the texts the running instance receives: URLs with a
    // scheme stay as they are written; anything else is a file path, made absolute against
    // `workingFolder` and written as a file URL.
    static QStringList argumentsAsURLs(const QStringList& arguments, const QString& workingFolder);

Q_SIGNALS:
    void received(const QStringList& arguments);

private:
    void acceptConnection();

    QString socketPath_;
    QLocalServer server_;
};
