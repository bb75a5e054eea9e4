#include "app/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::array<int, 2> HandledSignals { SIGTERM, SIGINT };

// The pipe's write end for the handler; -1 while no instance listens.
std::atomic<int> g_writeFd = -1;

// Async-signal-safe: one byte into a non-blocking pipe. A full pipe already
// holds a wake-up, so a lost byte loses nothing.
void WakeEventLoop(int)
{
    const int savedErrno = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A blocking call that the signal interrupts resumes.
    action.sa_flags = SA_RESTART;
    for (const int signal : HandledSignals)
        sigaction(signal, &action, nullptr);
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TTerminationSignals::ReadSignals);
    g_writeFd = m_writeFd;
    SetHandler(WakeEventLoop);
}

TTerminationSignals::~TTerminationSignals()
{
    if (m_writeFd < 0)
        return;
    SetHandler(SIG_DFL);
    g_writeFd = -1;
    m_notifier->setEnabled(false);
    close(m_writeFd);
    close(m_readFd);
}

void TTerminationSignals::ReadSignals()
{
    // Signals that came together ask for one thing.
    char bytes[16];
    bool any = false;
    while (read(m_readFd, bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        m_onSignal();
}
