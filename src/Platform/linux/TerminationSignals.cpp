/*
 * Passes termination signals from a handler through a socket pair to readSignal(), which emits
 * received() once. The constructor has the socket and the notifier ready before it installs the
 * handler; the destructor restores the default actions before it closes the sockets.
 */
#include "Platform/linux/TerminationSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the socket pair, for the handler; a signal handler can reach nothing else.
std::atomic<int> signalSocket{-1};

void onSignal(int number) {
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const int socket = signalSocket.load();
    if (socket >= 0) {
        const char byte = char(number);
        (void)::write(socket, &byte, 1);
    }
    errno = savedErrno;
}

void setAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handledSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Non-blocking, so that a full socket cannot hang the handler. If no pair can be made, the
    // signals keep the actions they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0) {
        return;
    }
    signalSocket = sockets_[0];
    notifier_ = new QSocketNotifier(sockets_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    setAction(&onSignal);
}

TerminationSignals::~TerminationSignals() {
    setAction(SIG_DFL);
    signalSocket = -1;
    delete notifier_;
    for (const int socket : sockets_) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

void TerminationSignals::readSignal() {
    char byte = 0;
    if (::read(sockets_[1], &byte, 1) != 1) {
        return;
    }
    // Later bytes are still read, since unread data would keep waking the notifier, but they are
    // not reported.
    if (!std::exchange(reported_, true)) {
        Q_EMIT received(int(static_cast<unsigned char>(byte)));
    }
}
