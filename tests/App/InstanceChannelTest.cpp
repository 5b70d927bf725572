/*
 * Checks how a second start of the program hands its arguments to the one already running, over a
 * Unix socket whose ownership is settled by a lock file. The first part covers turning arguments
 * into URLs and sending them; the middle part covers starts that compete for the lock; the last
 * part covers which folder the socket may live in and who may listen there. Other processes are
 * played by a thread with plain sockets, a second descriptor on the lock, or a forked child.
 * Several tests share one socket path, so a file left at it is part of a test's starting state.
 */
#include "App/InstanceChannel.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString socketPath() {
    return QDir(TestEnvironment::home()).filePath(QStringLiteral("instance.socket"));
}

TEST(InstanceChannel, ArgumentsBecomeURLs) {
    const QStringList urls = InstanceChannel::argumentsAsURLs(
        {QStringLiteral("parlavinetto://record"), QStringLiteral("talk.wav"), QStringLiteral("/tmp/a b.wav"),
         QStringLiteral("../up/x.wav"), QString(), QStringLiteral("my+app.v-1://x"), QStringLiteral("9p://x"),
         QStringLiteral("a b://x")},
        QStringLiteral("/home/user/work"));
    EXPECT_EQ(urls, (QStringList{QStringLiteral("parlavinetto://record"),
                                 QStringLiteral("file:///home/user/work/talk.wav"),
                                 QStringLiteral("file:///tmp/a%20b.wav"),
                                 QStringLiteral("file:///home/user/up/x.wav"), QStringLiteral("my+app.v-1://x"),
                                 QStringLiteral("file:///home/user/work/9p:/x"),
                                 QStringLiteral("file:///home/user/work/a%20b:/x")}));
}

TEST(InstanceChannel, ASecondStartHandsItsArgumentsToTheFirst) {
    InstanceChannel running(socketPath());
    EXPECT_FALSE(running.sendToRunningInstance({QStringLiteral("x")}, 200)) << "nobody listens yet";
    ASSERT_TRUE(running.listen());
    // The read and write bits of group and others must all be zero; the owner's bits are not
    // examined.
    EXPECT_EQ(QFileInfo(socketPath()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFileDevice::Permissions());

    std::vector<QStringList> received;
    QObject::connect(&running, &InstanceChannel::received,
                     [&](const QStringList& arguments) { received.push_back(arguments); });
    // Arguments travel one to a line, so a newline inside one would split it in two. It is
    // therefore expected to arrive without it: "x\ny.wav" as "xy.wav".
    const std::pair<QStringList, QStringList> cases[] = {
        {{QStringLiteral("parlavinetto://settings"), QStringLiteral("file:///tmp/x\ny.wav")},
         {QStringLiteral("parlavinetto://settings"), QStringLiteral("file:///tmp/xy.wav")}},
        // Nothing to hand over is handed over too: the running instance is to show itself.
        {{}, {}},
    };
    for (const auto& [sent, expected] : cases) {
        received.clear();
        // The second start blocks while it sends; the first answers from its event loop.
        std::thread second([sent = sent] {
            // Built inside the thread, because Qt socket objects belong to the thread that creates
            // them.
            InstanceChannel channel(socketPath());
            EXPECT_TRUE(channel.sendToRunningInstance(sent));
        });
        // The wait has to come before the join: this thread's event loop answers the sender, and
        // joining first would leave the sender waiting for a reply that cannot come.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !received.empty(); }));
        second.join();
        // Compares the whole vector, so a signal sent twice fails too. The empty case needs one
        // signal that carries an empty list.
        EXPECT_EQ(received, std::vector<QStringList>{expected});
    }
}

TEST(InstanceChannel, ASocketLeftBehindIsReplaced) {
    {
        // An ordinary empty file stands in for the leftover: the path exists, but nobody can be
        // reached through it.
        QFile stale(socketPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    InstanceChannel channel(socketPath());
    EXPECT_TRUE(channel.listen());
    InstanceChannel another(socketPath());
    EXPECT_FALSE(another.listen()) << "a live instance is never replaced";
}

// Another start that has taken the lock: it holds it with a descriptor of its own, as another
// process would, and (once `listen` is called) accepts one connection on a plain socket and keeps
// what it is sent.
class LockHolder {
public:
    // An flock lock belongs to the open file description, so this separate open competes with the
    // channel's even inside one process. LOCK_NB turns a lock held elsewhere into `locked_ ==
    // false` instead of a wait.
    explicit LockHolder(const QString& lockPath) {
        descriptor_ = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        locked_ = descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
    }
    ~LockHolder() {
        // Joined first because the thread writes to `received_`, and destroying a std::thread that
        // is still joinable ends the program. The lock is thus kept until the listener is done.
        if (listener_.joinable()) {
            listener_.join();
        }
        release();
    }
    bool locked() const { return locked_; }
    void release() {
        // Closing the descriptor gives up the lock. Setting it to -1 makes a second call, such as
        // the destructor's, do nothing.
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    // Listens on `socketPath` after `delay`, on a thread of its own.
    void listen(const QString& socketPath, std::chrono::milliseconds delay) {
        // The path is encoded and captured by value, so the thread does not depend on the caller's
        // string. The delay runs in the thread, leaving the caller free to begin its own start
        // meanwhile.
        listener_ = std::thread([this, path = QFile::encodeName(socketPath), delay] {
            std::this_thread::sleep_for(delay);
            const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The extra byte copies the terminating zero that QByteArray keeps behind its data;
            // path and zero together must fit in `sun_path`.
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
            // bind creates the socket file and fails if the path already exists.
            if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(server, 4) != 0) {
                ::close(server);
                return;
            }
            const int connection = ::accept(server, nullptr, nullptr);
            char buffer[256];
            ssize_t count = 0;
            // A message may arrive in pieces, so they are appended until the sender closes. The
            // socket file is not removed afterwards, which the test relies on.
            while ((count = ::read(connection, buffer, sizeof buffer)) > 0) {
                received_.append(buffer, qsizetype(count));
            }
            ::close(connection);
            ::close(server);
        });
    }
    // What the connection brought, once the listener has ended.
    QByteArray received() {
        // Joining both waits for the sender to close and makes `received_` readable here without a
        // lock.
        if (listener_.joinable()) {
            listener_.join();
        }
        return received_;
    }

private:
    int descriptor_ = -1;
    bool locked_ = false;
    std::thread listener_;
    QByteArray received_;
};

TEST(InstanceChannel, AStartWhileAnotherHoldsTheLockNeverListensAndHandsOverOnceItAnswers) {
    // A file left by another test would make the holder's bind fail, and also the check that
    // nothing listens.
    QFile::remove(socketPath());
    InstanceChannel channel(socketPath());
    {
        LockHolder other(channel.lockPath());
        ASSERT_TRUE(other.locked());
        // The other start has the lock and has not listened yet; if it never does, this start
        // gives up instead of listening beside it.
        EXPECT_EQ(channel.start({QStringLiteral("x")}, 300), InstanceChannel::Start::unanswered);
        // The lock binds `listen` itself as well, not just `start`.
        EXPECT_FALSE(channel.listen());
        EXPECT_FALSE(QFileInfo::exists(socketPath())) << "nothing listens in the other's place";

        // It listens a little later: the arguments reach it.
        other.listen(socketPath(), std::chrono::milliseconds(300));
        // For the first 300 ms nobody listens, so this start has to keep trying within its 10000
        // ms.
        EXPECT_EQ(channel.start({QStringLiteral("parlavinetto://record")}, 10000),
                  InstanceChannel::Start::handedOver);
        EXPECT_EQ(other.received(), QByteArray("parlavinetto://record\n"));
    }
    // The other ended, leaving its socket file behind: this start is the first now.
    ASSERT_TRUE(QFileInfo::exists(socketPath()));
    // Leaving the block joined the listener and freed the lock. With the lock free, the leftover
    // socket file does not count as a running instance.
    EXPECT_EQ(channel.start({}, 300), InstanceChannel::Start::first);
    InstanceChannel later(socketPath());
    // Being first includes listening: another start, even with no arguments, is handed over.
    EXPECT_EQ(later.start({}, 300), InstanceChannel::Start::handedOver);
    EXPECT_EQ(LockHolder(channel.lockPath()).locked(), false) << "the first holds the lock";
}

// Sets an environment variable (or removes it) for the life of the object.
class ScopedVariable {
public:
    // The name's pointer is kept, not its text, so it must outlive the object; the callers pass
    // literals. The old value is read before the body changes it, and an unset variable is
    // remembered as different from an empty one.
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name_(name),
          previous_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        if (value) {
            qputenv(name, QFile::encodeName(*value));
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (previous_) {
            qputenv(name_, *previous_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

// lstat reports a symbolic link as itself instead of its target. A path that cannot be examined
// gives 0.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

TEST(InstanceChannel, TheSocketLivesInAFolderOnlyTheUserCanEnter) {
    const QString base = TestEnvironment::home();
    const QString runtime = base + QStringLiteral("/runtime");
    const QString open = base + QStringLiteral("/open-runtime");
    const QString temporary = base + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(open) && QDir().mkpath(temporary));
    // Set explicitly because the mode that mkpath leaves depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const QString ownFolder = temporary + QStringLiteral("/parlavinetto-%1").arg(getuid());
    // The display becomes part of the file name with its colon replaced, ":7" giving "_7", so each
    // display has a socket of its own.
    const ScopedVariable display("DISPLAY", QStringLiteral(":7"));
    const ScopedVariable tmp("TMPDIR", temporary);

    struct Case {
        const char* name;
        std::optional<QString> runtime;
        std::function<void()> before;
        QString expected;
    };
    // The order of the cases matters because they share `ownFolder`: the second has it created,
    // the fourth opens up its mode, the fifth swaps it for a link. An empty expected path means
    // that no place is accepted.
    const Case cases[] = {
        {"a private runtime folder", runtime, [] {}, runtime + QStringLiteral("/parlavinetto-_7.socket")},
        {"no runtime folder", std::nullopt, [] {}, ownFolder + QStringLiteral("/parlavinetto-_7.socket")},
        {"a runtime folder others may enter", open, [] {},
         ownFolder + QStringLiteral("/parlavinetto-_7.socket")},
        {"a folder of the user's name that others may enter", std::nullopt,
         [&] { ::chmod(QFile::encodeName(ownFolder).constData(), 0777); }, QString()},
        {"a symbolic link in the folder's place", std::nullopt,
         [&] {
             // The folder must go before a link can take its name. The link leads to the 0700
             // runtime folder, so the target's mode is fine and the refusal has to come from the
             // link itself.
             QDir(ownFolder).removeRecursively();
             QFile::link(runtime, ownFolder);
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", c.runtime);
        c.before();
        EXPECT_EQ(InstanceChannel::defaultSocketPath(), c.expected);
        // The test does not create this folder before the fallback cases, so the mode seen here
        // was set by the code under test.
        if (c.expected.startsWith(ownFolder)) {
            EXPECT_EQ(modeOf(ownFolder) & 0777, mode_t(0700));
        }
    }
    // A folder made by another user first (only root can hand a folder to another user).
    QFile::remove(ownFolder);
    if (getuid() == 0) {
        ASSERT_TRUE(QDir().mkpath(ownFolder));
        ASSERT_EQ(::chmod(QFile::encodeName(ownFolder).constData(), 0700), 0);
        // Mode 0700 is already right, which leaves the owner as the sole reason for refusing. With
        // no usable path, listening and sending both have to fail.
        ASSERT_EQ(::chown(QFile::encodeName(ownFolder).constData(), 65534, 65534), 0);
        const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_EQ(InstanceChannel::defaultSocketPath(), QString());
        InstanceChannel channel;
        EXPECT_FALSE(channel.listen());
        EXPECT_FALSE(channel.sendToRunningInstance({QStringLiteral("x")}, 200));
    }
}

TEST(InstanceChannel, AListenerOfAnotherUserIsToldNothing) {
    if (getuid() != 0) {
        GTEST_SKIP() << "only root can start a listener as another user";
    }
    // A folder both users can reach, as the temporary folder is.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QString folder = shared.path();
    // QTemporaryDir makes its folder private, and the other user could not create a socket in it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString path = folder + QStringLiteral("/instance.socket");
    const QByteArray socketFile = QFile::encodeName(path);
    const QByteArray receivedFile = QFile::encodeName(folder + QStringLiteral("/received"));
    // The child sends one byte through this pipe once it listens. Without that, the send could run
    // before the socket exists and fail for the wrong reason.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t listener = ::fork();
    ASSERT_GE(listener, 0);
    // The child ends through _exit or the kill below and does not return into the test framework.
    // It changes its group before its user, because after giving up root it may no longer do so.
    if (listener == 0) {
        // Another user listens first, and keeps whatever it is sent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(1);
        }
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketFile.constData(), size_t(socketFile.size()) + 1);
        if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(server, 4) != 0) {
            ::_exit(2);
        }
        const int received = ::open(receivedFile.constData(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        (void)::write(ready[1], "r", 1);
        for (;;) {
            const int connection = ::accept(server, nullptr, nullptr);
            char buffer[256];
            ssize_t count = 0;
            while ((count = ::read(connection, buffer, sizeof buffer)) > 0) {
                (void)::write(received, buffer, size_t(count));
            }
            ::close(connection);
        }
    }
    ::close(ready[1]);
    char signal = 0;
    // The parent has closed its own writing end, so a child that exits early makes this read
    // return 0 instead of blocking.
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);

    InstanceChannel second(path);
    // A listener is there and can be reached, so the refusal cannot be put down to an unused path.
    EXPECT_FALSE(second.sendToRunningInstance({QStringLiteral("file:///home/user/private.wav")}, 2000));
    // Time for bytes already on their way to reach the child's file before it is killed.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    ::kill(listener, SIGKILL);
    ::waitpid(listener, nullptr, 0);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/received")).size(), 0) << "the other user received nothing";
}

} // namespace
