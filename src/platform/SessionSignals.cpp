/*
 * Carries termination signals from the signal handler to the UI thread over a socket pair. The
 * handler writes the signal number as one byte into one end. A socket notifier on the other end
 * wakes the event loop, and OnActivated reads the byte and emits TerminationRequested.
 */
#include "SessionSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to index 0, which is made non-blocking so a full buffer cannot stall the
// handler; the notifier reads index 1.
int g_fds[2] = {-1, -1};

// Only async-signal-safe work here: hand the number to the UI thread.
void handler(int sig)
{
    const int savedErrno = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &b, 1);
    errno = savedErrno;
}

} // namespace

TSessionSignals::TSessionSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    FNotifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSessionSignals::OnActivated);
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

TSessionSignals::~TSessionSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    for (int &fd : g_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TSessionSignals::OnActivated()
{
    unsigned char b = 0;
    if (::read(g_fds[1], &b, 1) == 1)
        emit TerminationRequested(b);
}
