#include "engine/processes/child_process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zv::engine {
namespace {

using Clock = ChildProcess::Clock;

// A large pipe lets the writer run ahead of the child. The default limit for
// unprivileged processes is 1 MiB; the pipe keeps its size where this fails.
constexpr int PipeBytes = 1024 * 1024;
// The end of the child's standard error is what explains a failure.
constexpr std::size_t ErrorTextBytes = 4096;
// How long a waiting call goes without looking for an abort: a signal may
// land on another thread, so nothing interrupts the wait itself.
constexpr std::chrono::milliseconds AbortCheckInterval { 50 };
// A child asked to terminate gets this long to close its files before it is
// killed.
constexpr std::chrono::milliseconds TerminateGrace { 300 };

// Every abortAll starts a new generation; a child spawned in an older one is
// aborted. Lock-free, so a signal handler may bump it.
std::atomic<unsigned> g_abortGeneration { 0 };
static_assert(std::atomic<unsigned>::is_always_lock_free);

// Waits for events on fd (none when fd is -1) until they come, the time
// left runs out or it is time to look for an abort again.
void pollSlice(int fd, short events, Clock::duration left)
{
    pollfd entry { fd, events, 0 };
    const auto slice
        = std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(left, AbortCheckInterval));
    ::poll(&entry, fd >= 0 ? 1 : 0, static_cast<int>(slice.count()));
}

class SpawnFileActions {
public:
    SpawnFileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&m_attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

// A write to a pipe whose reader is gone raises SIGPIPE in the writing
// thread, which by default ends the whole program. While this guard lives the
// signal is blocked for the calling thread only; a SIGPIPE our write raised is
// taken back before the old mask returns, so the caller sees EPIPE and the
// process's signal handling stays as the host program set it.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigemptyset(&m_sigpipe);
        sigaddset(&m_sigpipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_sigpipe, &m_oldMask);
    }
    ~SigpipeGuard()
    {
        if (m_raised && !m_wasPending) {
            const timespec now {};
            while (sigtimedwait(&m_sigpipe, nullptr, &now) < 0 && errno == EINTR) { }
        }
        pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

    void raised() { m_raised = true; }

private:
    sigset_t m_sigpipe;
    sigset_t m_oldMask;
    bool m_wasPending = false;
    bool m_raised = false;
};

// The last ErrorTextBytes of the file, starting at a whole UTF-8 character.
std::string readTail(int fd)
{
    struct stat info { };
    if (fstat(fd, &info) != 0 || info.st_size <= 0)
        return {};
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::size_t from = size > ErrorTextBytes ? size - ErrorTextBytes : 0;
    std::string text(size - from, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    std::size_t start = 0;
    if (from > 0)
        while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            ++start;
    return text.substr(start);
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::spawn(const std::vector<std::string>& argv)
{
    const unsigned generation = g_abortGeneration.load();
    if (argv.empty())
        return nullptr;

    // Our ends of every descriptor are close-on-exec, so no child keeps
    // another child's input open (which would keep that one from ever seeing
    // the end of its data); the child also closes everything above standard
    // error in case the host program opened something without it.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return nullptr;
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    fcntl(writeEnd.get(), F_SETPIPE_SZ, PipeBytes);
    // Only our end: a full pipe must not block a write past an abort or the
    // stall timeout.
    if (fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK) != 0)
        return nullptr;
    UniqueFd errors(memfd_create("zv-child-stderr", MFD_CLOEXEC));
    if (!errors)
        return nullptr;

    SpawnFileActions actions;
    if (posix_spawn_file_actions_adddup2(actions.get(), readEnd.get(), STDIN_FILENO) != 0
        || posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0
        || posix_spawn_file_actions_adddup2(actions.get(), errors.get(), STDERR_FILENO) != 0
        || posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0)
        return nullptr;

    // Default handling whatever the calling thread blocks or the host
    // program ignores, and a process group of its own.
    SpawnAttributes attributes;
    sigset_t noSignals;
    sigset_t defaults;
    sigemptyset(&noSignals);
    sigemptyset(&defaults);
    for (const int sig : { SIGPIPE, SIGTERM })
        sigaddset(&defaults, sig);
    if (posix_spawnattr_setflags(
            attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP)
            != 0
        || posix_spawnattr_setsigmask(attributes.get(), &noSignals) != 0
        || posix_spawnattr_setsigdefault(attributes.get(), &defaults) != 0
        || posix_spawnattr_setpgroup(attributes.get(), 0) != 0)
        return nullptr;

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // glibc reports a program that cannot be executed (missing, not
    // executable, not a program) through the return code, and never falls
    // back to running it with a shell.
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ) != 0)
        return nullptr;
    return std::make_unique<ChildProcess>(Key {}, pid, generation, std::move(writeEnd), std::move(errors));
}

void ChildProcess::abortAll()
{
    g_abortGeneration.fetch_add(1);
}

ChildProcess::ChildProcess(Key, pid_t pid, unsigned generation, UniqueFd input, UniqueFd errors)
    : m_pid(pid)
    , m_generation(generation)
    // An unreaped child's pid cannot be reused, so this is surely ours.
    // Through syscall: glibc 2.36 declares its wrapper without C linkage.
    , m_exitFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)))
    , m_input(std::move(input))
    , m_errors(std::move(errors))
{
}

ChildProcess::~ChildProcess()
{
    if (!m_reaped)
        end();
}

bool ChildProcess::aborted() const
{
    return g_abortGeneration.load() != m_generation;
}

ChildProcess::WriteResult ChildProcess::write(
    const unsigned char* data, std::size_t bytes, std::chrono::milliseconds stallTimeout)
{
    SigpipeGuard guard;
    auto lastTaken = Clock::now();
    while (bytes > 0) {
        if (aborted())
            return WriteResult::Aborted;
        const ssize_t written = ::write(m_input.get(), data, bytes);
        if (written > 0) {
            data += written;
            bytes -= static_cast<std::size_t>(written);
            lastTaken = Clock::now();
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN) {
            if (errno == EPIPE)
                guard.raised();
            return WriteResult::Closed;
        }
        const auto left = lastTaken + stallTimeout - Clock::now();
        if (left <= Clock::duration::zero())
            return WriteResult::Stalled;
        pollSlice(m_input.get(), POLLOUT, left);
    }
    return WriteResult::Written;
}

void ChildProcess::closeInput()
{
    m_input = UniqueFd {};
}

bool ChildProcess::exited()
{
    if (m_reaped)
        return true;
    siginfo_t info {};
    if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
        return info.si_pid == m_pid;
    if (errno == EINTR)
        return false;
    reap(); // reaped elsewhere: this only records it
    return true;
}

bool ChildProcess::waitForExit(Clock::time_point deadline, bool abortable)
{
    for (;;) {
        if (exited())
            return true;
        if (abortable && aborted())
            return false;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;
        pollSlice(m_exitFd.get(), POLLIN, left);
    }
}

void ChildProcess::terminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_terminatedAt = Clock::now();
    if (!m_reaped)
        ::kill(-m_pid, SIGTERM);
}

void ChildProcess::end()
{
    terminate();
    waitForExit(m_terminatedAt + TerminateGrace, false);
    if (!m_reaped)
        ::kill(-m_pid, SIGKILL);
    reap();
}

void ChildProcess::reap()
{
    if (m_reaped)
        return;
    int status = 0;
    for (;;) {
        const pid_t got = waitpid(m_pid, &status, 0);
        if (got == m_pid)
            break;
        if (errno != EINTR) {
            // Reaped elsewhere (SIGCHLD ignored by the host): the outcome is
            // unknown, so it cannot count as success.
            status = -1;
            break;
        }
    }
    m_reaped = true;
    m_exitedCleanly = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m_exitFd = UniqueFd {};
}

std::string ChildProcess::errorTail() const
{
    return readTail(m_errors.get());
}

} // namespace zv::engine
