// The real program at the end of a session or on Ctrl-C: the signal closes
// its window and it exits normally, its preferences written.

#include "support/command.h"
#include "support/file_checks.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace zvtest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Whether the process has a handler of its own for the signal (SigCgt in
// /proc): the program is then listening for it.
bool catches(pid_t pid, int signal)
{
    std::istringstream status(readBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// Idle, and with a message box waiting for an answer (the one telling that
// the file given could not be opened): a session ends whoever is away.
TEST(TerminationSignals, EndTheProgramNormallyWithItsPreferencesWritten)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    for (const Case& c : { Case { "idle", {} }, Case { "message box open", { "/nonexistent/song.mp3" } } }) {
        for (const int signal : { SIGTERM, SIGINT }) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(signal));
            TempDir home;
            const ScopedEnv homeFolder("HOME", home.path().string());
            const ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
            const ScopedEnv data("XDG_DATA_HOME", home.file("data"));
            std::vector<std::string> argv { binDir() + "/zelvora" };
            argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
            const pid_t pid = spawnProgram(argv);
            ASSERT_GT(pid, 0);
            const auto deadline = Clock::now() + 30s;
            while (!catches(pid, signal) && Clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            // The box opens right after the handler is installed.
            std::this_thread::sleep_for(1s);

            kill(pid, signal);
            const std::optional<int> status = waitAtMost(pid, 10s);
            ASSERT_TRUE(status) << "still running after the signal";
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
            EXPECT_EQ(WEXITSTATUS(*status), 0);
            EXPECT_NE(readBytes(home.file("config/qxzelvora.ini")).find("EdgeRamps=1"), std::string::npos)
                << "the preferences were not written";
        }
    }
}

} // namespace
