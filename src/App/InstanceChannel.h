#pragma once

// One running application per user and display. The first start listens on a local socket in
// a folder only the user can enter (the user's runtime folder, or a folder of the user's own in
// the temporary folder), and checks that its peers are the same user; a later start hands its
// arguments (URLs and files) to it, once it has checked that the listener is the same user too,
// and exits.
//
// Being the first is decided by a lock (flock) on a file beside the socket, held for the life of
// the channel: of starts made at the same moment exactly one gets it and listens; the others wait
// for its socket to answer and hand over. The kernel lets go of the lock when the process ends,
// however it ends, so a socket file left behind is never mistaken for a live instance.
//
// Messages are UTF-8 lines, one argument each, ended by closing the connection; a message longer
// than 64 KiB is dropped. A start without arguments sends one empty line, which arrives as an
// empty list: the running instance then shows itself. Main thread.

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <memory>

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maximumMessageBytes = 64 * 1024;

    enum class Start {
        first,      // this start holds the lock and listens
        handedOver, // the running instance has the arguments; this start ends
        alone,      // no channel could be had (see the log): this start runs, found by no other
        unanswered, // another start holds the lock but its socket never answered
    };

    // `socketPath` defaults to defaultSocketPath().
    explicit InstanceChannel(QString socketPath = {}, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // "parlavinetto-<display>.socket" in $XDG_RUNTIME_DIR when that is a folder only the user can
    // enter, else in "parlavinetto-<uid>" of the temporary folder, which is made for it (mode
    // 0700). Empty, with the reason logged, when that folder is not the user's alone (another
    // user made it first, or others may enter it): then no start finds another.
    static QString defaultSocketPath();

    // Hands the arguments to the running instance, or becomes the first and listens. While
    // another start holds the lock without listening yet (it is starting too), its socket is asked
    // again until `patienceMs` have passed.
    Start start(const QStringList& arguments, int patienceMs = 10000);

    // Sends the arguments to a running instance of the same user; false when none answers, or
    // when the listener belongs to another user (it is then told nothing).
    bool sendToRunningInstance(const QStringList& arguments, int timeoutMs = 2000);
    // Takes the lock and starts listening, replacing a socket file that was left behind; false
    // when another channel holds the lock, or on failure.
    bool listen();

    const QString& socketPath() const { return socketPath_; }

    // Turns command-line arguments into the texts the running instance receives: URLs with a
    // scheme stay as they are written; anything else is a file path, made absolute against
    // `workingFolder` and written as a file URL.
    static QStringList argumentsAsURLs(const QStringList& arguments, const QString& workingFolder);

    // The lock file beside the socket: its name with ".lock" for ".socket".
    QString lockPath() const;

Q_SIGNALS:
    void received(const QStringList& arguments);

private:
    enum class Claim { taken, heldElsewhere, failed };

    Claim claimLock();
    void releaseLock();
    bool openListeningSocket();
    void stopListening();
    void acceptConnections();
    void readMessage(int descriptor);

    QString socketPath_;
    int lockDescriptor_ = -1;
    int listeningDescriptor_ = -1;
    std::unique_ptr<QSocketNotifier> listening_;
};
