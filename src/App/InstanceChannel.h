#pragma once

// One running application per user and display. The first start listens on a local socket in
// the user's runtime folder that only the same user can open (and whose peers are checked to be
// that user); a later start hands its arguments (URLs and files) to it and exits.
//
// Messages are UTF-8 lines, one argument each, ended by closing the connection; a message longer
// than 64 KiB is dropped. Main thread.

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

    // "$XDG_RUNTIME_DIR/parlavinetto-<display>.socket", or a per-user name in the temporary folder.
    static QString defaultSocketPath();

    // Sends the arguments to a running instance; false when none answers.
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
