/*
 * Lets a later start of the program hand its arguments to the running one over a Unix socket, with
 * a file lock deciding who listens. start() tries to send first and claims the lock only when that
 * fails; the lock is taken before the socket is opened and given up after it is closed. On the
 * listening side a notifier calls acceptConnections() from the event loop, and each accepted peer
 * gets an IncomingConnection that gathers bytes until the sender closes. A descriptor of -1 means
 * that none is held.
 */
#include "App/InstanceChannel.h"

#include "Foundation/Logging.h"
#include "Foundation/SystemFileCalls.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {}

InstanceChannel::~InstanceChannel() {
    // The socket goes first. With the lock free earlier, another start could bind its own socket
    // at this path, and the unlink in stopListening() would remove that one.
    stopListening();
    releaseLock();
}

namespace {

// A folder that is the user's alone: not a symbolic link, owned by the user, and
// closed to the group and to others.
bool isPrivateFolder(const QString& path) {
    // lstat() looks at a symbolic link itself instead of following it, so a link to a private
    // folder fails the S_ISDIR test.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == getuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The user at the other end of a connected local socket, as the kernel saw it connect or listen.
bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // When the kernel gives no credentials the peer counts as a stranger.
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

// The path as a socket address; nothing when it is empty or too long. The size test leaves room
// for the closing zero, which the copy includes: with the 108 bytes of Linux, a name of 107 bytes
// fits and one of 108 does not.
std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()) + 1);
    return address;
}

// Waits for the descriptor to become ready for `events`; false when the deadline passes first.
bool waitFor(int descriptor, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{descriptor, events, 0};
        // An expired deadline gives 0, so poll() looks once without waiting; a deadline without
        // end gives -1, which poll() takes as no limit. After a signal the remaining time is
        // worked out anew, so interruptions do not lengthen the wait.
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A connected, non-blocking socket to the listener at `path`, or -1 when none answers in time.
int connectTo(const QString& path, const QDeadlineTimer& deadline) {
    const auto address = socketAddress(path);
    if (!address) {
        return -1;
    }
    // Each attempt uses a new socket. The deadline is looked at only after an attempt, so even one
    // that has passed allows a single try. A missing file or a refused connection ends the search
    // at once.
    for (;;) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (descriptor < 0) {
            return -1;
        }
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            return descriptor;
        }
        // Kept before close(), which may change errno.
        const int error = errno;
        ::close(descriptor);
        // A listener whose queue of connections is full is busy, not gone.
        if (error != EAGAIN || deadline.hasExpired()) {
            return -1;
        }
        QThread::msleep(10);
    }
}

// Sends all the bytes, however many calls it takes; false when the deadline passes during a wait
// for room or the peer is gone. Part of the message may have been sent by then.
bool writeAll(int descriptor, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        // Without MSG_NOSIGNAL, a listener that closes early would end this process with SIGPIPE.
        const ssize_t count =
            ::send(descriptor, bytes.constData() + written, std::size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (count > 0) {
            written += count;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && errno == EAGAIN) {
            if (!waitFor(descriptor, POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// The connection of another start, read until that start closes it. Owns the socket.
class IncomingConnection final : public QObject {
public:
    IncomingConnection(int descriptor, QObject* parent)
        : QObject(parent), descriptor_(descriptor), notifier_(descriptor, QSocketNotifier::Read) {}
    ~IncomingConnection() override {
        // The notifier must stop watching before the number is closed, since the system may give
        // the same number to the next file opened.
        notifier_.setEnabled(false);
        ::close(descriptor_);
    }

    int descriptor() const { return descriptor_; }
    QSocketNotifier& notifier() { return notifier_; }
    // Reads no more; the object goes once the event loop is back.
    void finish() {
        notifier_.setEnabled(false);
        // finish() is called from a handler of this object's own notifier, so deleting at once
        // would destroy the notifier while it is still emitting.
        deleteLater();
    }

    QByteArray message;

private:
    int descriptor_;
    QSocketNotifier notifier_;
};

bool isAsciiLetter(char16_t code) {
    return (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z');
}

bool isAsciiLetterOrDigit(char16_t code) {
    return isAsciiLetter(code) || (code >= u'0' && code <= u'9');
}

// Letters, digits and "._-" stay; anything else becomes "_".
QString safeFileNamePart(QString text) {
    for (QChar& character : text) {
        const char16_t code = character.unicode();
        if (!isAsciiLetterOrDigit(code) && code != u'.' && code != u'_' && code != u'-') {
            character = u'_';
        }
    }
    return text;
}

// "scheme://" at the start, the scheme a letter followed by letters, digits, "+", "." or "-".
bool startsWithScheme(const QString& text) {
    const qsizetype end = text.indexOf(QStringLiteral("://"));
    if (end <= 0 || !isAsciiLetter(text.at(0).unicode())) {
        return false;
    }
    for (qsizetype index = 1; index < end; ++index) {
        const char16_t code = text.at(index).unicode();
        if (!isAsciiLetterOrDigit(code) && code != u'+' && code != u'.' && code != u'-') {
            return false;
        }
    }
    return true;
}

} // namespace

QString InstanceChannel::defaultSocketPath() {
    const QString display = safeFileNamePart(qEnvironmentVariable("DISPLAY", QStringLiteral("none")));
    const QString name = QStringLiteral("/parlavinetto-") + display + QStringLiteral(".socket");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The variable alone is not enough: a runtime folder that fails the check is passed over for
    // the temporary one.
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        return runtime + name;
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/parlavinetto-%1").arg(getuid());
    // A folder that exists already is accepted here, whoever made it; the check below decides
    // whether it may be used.
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        logError(QStringLiteral("Could not create the folder for other starts of the application: ") +
                 folder);
        return {};
    }
    if (!isPrivateFolder(folder)) {
        logError(QStringLiteral("The folder %1 is not this user's alone; other starts of the application are "
                                "not looked for there")
                     .arg(folder));
        return {};
    }
    return folder + name;
}

QStringList InstanceChannel::argumentsAsURLs(const QStringList& arguments, const QString& workingFolder) {
    QStringList result;
    for (const QString& argument : arguments) {
        if (startsWithScheme(argument)) {
            result << argument;
        } else if (!argument.isEmpty()) {
            const QString path = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
            result << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        }
    }
    return result;
}

QString InstanceChannel::lockPath() const {
    // "parlavinetto-_0.socket" gives "parlavinetto-_0.lock"; a path with another ending just gets
    // ".lock" added.
    QString path = socketPath_;
    if (path.endsWith(QStringLiteral(".socket"))) {
        path.chop(int(qstrlen(".socket")));
    }
    return path + QStringLiteral(".lock");
}

// Does not wait: a lock held by another start is reported at once, and start() does the retrying.
// Calling it again while holding the lock gives `taken`, which lets listen() be used both after
// start() has claimed it and by itself.
InstanceChannel::Claim InstanceChannel::claimLock() {
    if (lockDescriptor_ >= 0) {
        return Claim::taken;
    }
    // The folder is the user's alone (defaultSocketPath), so the file cannot be another's.
    const int descriptor =
        ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        logError(QStringLiteral("Could not open %1: %2").arg(lockPath(), systemErrorText(errno)));
        return Claim::failed;
    }
    // The lock belongs to this opening of the file, so a second channel in the same process is
    // kept out as well.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK) {
            return Claim::heldElsewhere;
        }
        logError(QStringLiteral("Could not lock %1: %2").arg(lockPath(), systemErrorText(error)));
        return Claim::failed;
    }
    lockDescriptor_ = descriptor;
    return Claim::taken;
}

InstanceChannel::Start InstanceChannel::start(const QStringList& arguments, int patienceMs) {
    if (socketPath_.isEmpty()) {
        return Start::alone;
    }
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        // Asked again in each round, since the holder of the lock may have begun to listen in the
        // meantime.
        if (sendToRunningInstance(arguments, 1000)) {
            return Start::handedOver;
        }
        switch (claimLock()) {
        case Claim::taken:
            // A listen() that fails has already let the lock go, so a start that ends up `alone`
            // does not block later ones.
            if (listen()) {
                return Start::first;
            }
            // A listener that took no lock (an earlier version of the program) may take them.
            return sendToRunningInstance(arguments) ? Start::handedOver : Start::alone;
        case Claim::failed:
            return Start::alone;
        case Claim::heldElsewhere:
            break;
        }
        // Another start holds the lock and is about to listen.
        if (deadline.hasExpired()) {
            logError(QStringLiteral("Another start holds %1 but does not answer on %2")
                         .arg(lockPath(), socketPath_));
            return Start::unanswered;
        }
        QThread::msleep(50);
    }
}

// True means that the whole message was handed to the socket; no reply is waited for. The one
// deadline covers connecting and writing together.
bool InstanceChannel::sendToRunningInstance(const QStringList& arguments, int timeoutMs) {
    if (socketPath_.isEmpty()) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    const int descriptor = connectTo(socketPath_, deadline);
    if (descriptor < 0) {
        return false;
    }
    if (!peerIsSameUser(descriptor)) {
        logError(
            QStringLiteral("Another user listens on %1; the arguments are not handed over").arg(socketPath_));
        ::close(descriptor);
        return false;
    }
    QByteArray message;
    for (const QString& argument : arguments) {
        QString line = argument;
        // A line break separates arguments in the message, so one inside an argument would split
        // it in two.
        line.remove(u'\n');
        message += line.toUtf8() + '\n';
    }
    // One empty line says "started again with nothing to hand over"; a connection that sends
    // nothing at all is only a check whether an instance runs.
    if (message.isEmpty()) {
        message = "\n";
    }
    const bool sent = writeAll(descriptor, message, deadline);
    ::close(descriptor);
    return sent;
}

bool InstanceChannel::listen() {
    if (socketPath_.isEmpty()) {
        return false;
    }
    if (claimLock() != Claim::taken) {
        logError(QStringLiteral("Another instance holds ") + lockPath());
        return false;
    }
    // Listening replaces an existing socket file. With the lock held no instance of this kind
    // listens on it; one that does answer is a start that took no lock, and is left alone.
    if (QFileInfo::exists(socketPath_)) {
        // The probe closes without sending a byte, which the other side's readMessage() ignores.
        const int probe = connectTo(socketPath_, QDeadlineTimer(500));
        if (probe >= 0) {
            ::close(probe);
            logError(QStringLiteral("Another instance listens on ") + socketPath_);
            releaseLock();
            return false;
        }
        ::unlink(QFile::encodeName(socketPath_).constData());
    }
    if (openListeningSocket()) {
        return true;
    }
    logError(QStringLiteral("Could not listen for other starts of the application: ") + systemErrorText(errno));
    // Held without a listener, the lock would only keep later starts waiting.
    releaseLock();
    return false;
}

bool InstanceChannel::openListeningSocket() {
    const auto address = socketAddress(socketPath_);
    if (!address) {
        // listen() logs errno, so this failure, which comes from no system call, sets one too.
        errno = ENAMETOOLONG;
        return false;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        return false;
    }
    const QByteArray path = QFile::encodeName(socketPath_);
    // The order matters: until ::listen() the socket refuses connections, so the mode is narrowed
    // to the user before anyone can connect.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, SOMAXCONN) != 0) {
        // Kept because close() and unlink() may overwrite the cause that listen() logs.
        const int error = errno;
        ::close(descriptor);
        ::unlink(path.constData());
        errno = error;
        return false;
    }
    listeningDescriptor_ = descriptor;
    listening_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(listening_.get(), &QSocketNotifier::activated, this, &InstanceChannel::acceptConnections);
    return true;
}

void InstanceChannel::stopListening() {
    if (listeningDescriptor_ < 0) {
        return;
    }
    // The notifier goes before its descriptor is closed, so it never watches a number that is no
    // longer its own.
    listening_.reset();
    ::close(listeningDescriptor_);
    listeningDescriptor_ = -1;
    ::unlink(QFile::encodeName(socketPath_).constData());
}

void InstanceChannel::releaseLock() {
    if (lockDescriptor_ >= 0) {
        ::close(lockDescriptor_);
        lockDescriptor_ = -1;
    }
}

// One activation may stand for several waiting connections, so it accepts until none is left. That
// needs the non-blocking listening socket; accept4() is given the flags again because accepted
// sockets do not inherit them.
void InstanceChannel::acceptConnections() {
    for (;;) {
        const int descriptor = ::accept4(listeningDescriptor_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // EAGAIN: every waiting connection is taken
        }
        if (!peerIsSameUser(descriptor)) {
            logError(QStringLiteral("Refused a connection from another user"));
            ::close(descriptor);
            continue;
        }
        readMessage(descriptor);
    }
}

void InstanceChannel::readMessage(int descriptor) {
    // Owned by the channel, so connections still open go with it; otherwise finish() disposes of
    // them.
    auto* connection = new IncomingConnection(descriptor, this);
    connect(&connection->notifier(), &QSocketNotifier::activated, this, [this, connection] {
        char chunk[4096];
        for (;;) {
            const ssize_t count = ::read(connection->descriptor(), chunk, sizeof chunk);
            if (count > 0) {
                connection->message.append(chunk, count);
                // The line breaks count too: 65536 bytes are accepted, 65537 are dropped.
                if (connection->message.size() > maximumMessageBytes) {
                    logError(QStringLiteral("Dropped an over-long message from another start"));
                    connection->finish();
                    return;
                }
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && errno == EAGAIN) {
                return; // more is on its way
            }
            // Reached when the sender has closed or reading failed. Reading stops before the
            // signal is sent, so a handler that runs its own event loop cannot bring this code
            // back for the same connection.
            connection->finish();
            // After a read error the part that came is discarded. "a\nb\n" splits into "a", "b"
            // and an empty piece, which is skipped; a lone "\n" gives only empty pieces and so an
            // empty list.
            if (count == 0 && !connection->message.isEmpty()) {
                QStringList arguments;
                for (const QByteArray& line : connection->message.split('\n')) {
                    if (!line.isEmpty()) {
                        arguments << QString::fromUtf8(line);
                    }
                }
                Q_EMIT received(arguments);
            }
            return;
        }
    });
}
