#include "App/InstanceChannel.h"

#include "Foundation/Logging.h"
#include "Foundation/SystemFileCalls.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnection);
}

InstanceChannel::~InstanceChannel() {
    server_.close();
    releaseLock();
}

namespace {

// A folder that is the user's alone: not a symbolic link, owned by the user, and
// closed to the group and to others.
bool isPrivateFolder(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == getuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The user at the other end of a connected local socket, as the kernel saw it connect or listen.
bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

} // namespace

QString InstanceChannel::defaultSocketPath() {
    QString display = qEnvironmentVariable("DISPLAY", QStringLiteral("none"));
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString name = QStringLiteral("/parlavinetto-") + display + QStringLiteral(".socket");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        return runtime + name;
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/parlavinetto-%1").arg(getuid());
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
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QStringList result;
    for (const QString& argument : arguments) {
        if (scheme.match(argument).hasMatch()) {
            result << argument;
        } else if (!argument.isEmpty()) {
            const QString path = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
            result << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        }
    }
    return result;
}

QString InstanceChannel::lockPath() const {
    QString path = socketPath_;
    if (path.endsWith(QStringLiteral(".socket"))) {
        path.chop(int(qstrlen(".socket")));
    }
    return path + QStringLiteral(".lock");
}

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
        if (sendToRunningInstance(arguments, 1000)) {
            return Start::handedOver;
        }
        switch (claimLock()) {
        case Claim::taken:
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

bool InstanceChannel::sendToRunningInstance(const QStringList& arguments, int timeoutMs) {
    if (socketPath_.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    if (!peerIsSameUser(socket.socketDescriptor())) {
        logError(
            QStringLiteral("Another user listens on %1; the arguments are not handed over").arg(socketPath_));
        socket.abort();
        return false;
    }
    QByteArray message;
    for (const QString& argument : arguments) {
        QString line = argument;
        line.remove(u'\n');
        message += line.toUtf8() + '\n';
    }
    // One empty line says "started again with nothing to hand over"; a connection that sends
    // nothing at all is only a check whether an instance runs.
    if (message.isEmpty()) {
        message = "\n";
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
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
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(500)) {
            probe.abort();
            logError(QStringLiteral("Another instance listens on ") + socketPath_);
            releaseLock();
            return false;
        }
        QLocalServer::removeServer(socketPath_);
    }
    if (server_.listen(socketPath_)) {
        return true;
    }
    logError(QStringLiteral("Could not listen for other starts of the application: ") +
             server_.errorString());
    // Held without a listener, the lock would only keep later starts waiting.
    releaseLock();
    return false;
}

void InstanceChannel::releaseLock() {
    if (lockDescriptor_ >= 0) {
        ::close(lockDescriptor_);
        lockDescriptor_ = -1;
    }
}

void InstanceChannel::acceptConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            logError(QStringLiteral("Refused a connection from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QPointer<InstanceChannel> self(this);
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > maximumMessageBytes) {
                logError(QStringLiteral("Dropped an over-long message from another start"));
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, [self, socket, buffer] {
            *buffer += socket->readAll();
            socket->deleteLater();
            if (!self || buffer->isEmpty() || buffer->size() > maximumMessageBytes) {
                return;
            }
            QStringList arguments;
            for (const QByteArray& line : buffer->split('\n')) {
                if (!line.isEmpty()) {
                    arguments << QString::fromUtf8(line);
                }
            }
            Q_EMIT self->received(arguments);
        });
    }
}
