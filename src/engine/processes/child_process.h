#pragma once
// A program run as a child process without a shell: the argument vector is
// handed over as it is, argv[0] looked up on PATH when it has no '/'. The
// child reads a pipe we write to as its standard input, writes its standard
// output to /dev/null and its standard error into an anonymous file, whose
// end explains a failure. It inherits no other descriptor of ours, starts
// with default signal handling, and runs in a process group of its own, so
// that ending it also ends whatever it started, and the host program decides
// what a Ctrl-C on its terminal does to it.
//
// Every wait is bounded and gives up early once abortAll has been called
// since the child was spawned.
//
// The child is reaped only once it is done with: until then its pid, and so
// its process group's id, cannot be reused, and signalling the group is safe.
// Destroying a child that has not been reaped ends it.
//
// Not thread-safe: the owner serialises every call (the encoder under its
// mutex). abortAll alone may be called from any thread, and from a signal
// handler.

#include "engine/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zv::engine {

class ChildProcess {
    struct Key {
        explicit Key() = default;
    };

public:
    using Clock = std::chrono::steady_clock;

    enum class WriteResult {
        Written,
        Closed, // the child closed its input or exited, or we closed it
        Stalled, // it took nothing for the stall timeout
        Aborted,
    };

    // nullptr when it cannot be started: argv is empty, the program cannot
    // be executed (missing, not executable, not a program), or the system
    // refuses a pipe, a file or a process.
    static std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& argv);
    // Makes every child spawned before the call give up at once: a write
    // stops waiting and reports Aborted, an abortable wait stops waiting.
    // Children spawned later are not affected. Async-signal-safe: it only
    // bumps a lock-free atomic counter.
    static void abortAll();

    ChildProcess(Key, pid_t pid, unsigned generation, UniqueFd input, UniqueFd errors);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True once abortAll has been called since the spawn.
    bool aborted() const;

    // Writes every byte to the child's standard input, waiting while the
    // child takes nothing for at most stallTimeout at a time. A write to a
    // child that is gone raises no SIGPIPE in the program: it reports Closed.
    WriteResult write(const unsigned char* data, std::size_t bytes, std::chrono::milliseconds stallTimeout);
    // Closes the child's standard input, so it sees the end of its data.
    void closeInput();

    // True once the child has exited; leaves it unreaped.
    bool exited();
    // True when the child exits before the deadline and, if abortable,
    // before an abort.
    bool waitForExit(Clock::time_point deadline, bool abortable);
    // Asks the child's group to terminate (SIGTERM); only the first call
    // sends it.
    void terminate();
    // Terminates the child's group, kills what is left of it after a short
    // grace, and reaps the child.
    void end();
    // Waits for the child to exit and records how it did; closes the
    // descriptor that signals its exit.
    void reap();
    // After reap: the child exited with status 0. False when it was reaped
    // elsewhere (the host ignores SIGCHLD): the outcome is unknown.
    bool exitedCleanly() const { return m_exitedCleanly; }
    // The last few KiB the child wrote to its standard error, starting at a
    // whole UTF-8 character.
    std::string errorTail() const;

private:
    pid_t m_pid; // also the id of the child's process group
    unsigned m_generation; // of abortAll, when spawned
    UniqueFd m_exitFd; // readable once the child exits; -1 where the kernel has none
    UniqueFd m_input; // non-blocking write end of the child's standard input
    UniqueFd m_errors; // anonymous file holding the child's standard error
    bool m_terminated = false; // asked to terminate, at m_terminatedAt
    Clock::time_point m_terminatedAt;
    bool m_reaped = false;
    bool m_exitedCleanly = false;
};

} // namespace zv::engine
