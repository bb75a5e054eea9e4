/*
 * Child-process helpers built on posix_spawn. runCommand captures standard output and standard
 * error through temporary files, with standard input from /dev/null, and reports the exit code.
 * makeMp3 and makeWithFfmpeg call it and throw on a nonzero exit. runInterrupted, spawnProgram and
 * waitAtMost start a child without capturing its output and then signal it, time it or reap it.
 * childRunning finds this process's children by reading /proc.
 */
#include "support/command.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to every spawn, so children inherit this process's environment, PATH included.
extern char** environ;

namespace zvtest {

namespace {
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

CommandResult runCommand(const std::vector<std::string>& argv)
{
    CommandResult result;
    // mkstemp replaces the XXXXXX in these arrays in place. The arrays then hold the real names
    // used to read and unlink the files afterwards.
    char outName[] = "/tmp/zvcmd-out-XXXXXX";
    char errName[] = "/tmp/zvcmd-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so a child that reads input sees end of file instead of
    // waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = 0;
    // The p variant searches PATH, so "lame" and "ffmpeg" can be given as bare names. The other
    // spawns here need a path.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's descriptors are closed once the child has its own copies on 1 and 2. Reading
    // later goes by file name.
    close(outFd);
    close(errFd);
    if (rc == 0) {
        int status = 0;
        // waitpid is retried until it reaps the child, for example after an interrupted wait.
        while (waitpid(pid, &status, 0) < 0) { }
        // exitCode stays -1 when the child was killed by a signal or never started. The captured
        // output is read either way.
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    result.out = readAll(outName);
    result.err = readAll(errName);
    unlink(outName);
    unlink(errName);
    return result;
}

std::string binDir()
{
    const char* dir = std::getenv("ZV_BIN_DIR");
    // ZV_BIN_DIR in the environment overrides the folder built into the tests.
    return dir ? dir : ZV_TEST_BIN_DIR;
}

void makeMp3(const std::string& wav, const std::string& mp3, int kbps)
{
    const auto r = runCommand({ "lame", "--quiet", "--alt-preset", "cbr", std::to_string(kbps), wav, mp3 });
    if (r.exitCode != 0)
        throw std::runtime_error("lame failed: " + r.err);
}

void makeWithFfmpeg(const std::string& input, const std::vector<std::string>& args, const std::string& output)
{
    // -nostdin and -y keep ffmpeg from prompting, and "-loglevel error" leaves only errors in err
    // for the exception.
    std::vector<std::string> argv { "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i",
        input };
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(output);
    const auto r = runCommand(argv);
    if (r.exitCode != 0)
        throw std::runtime_error("ffmpeg failed: " + r.err);
}

int runInterrupted(const std::vector<std::string>& argv, std::chrono::milliseconds delay, int signal)
{
    // The arguments are copied because data() on a non-const string gives the char* that
    // posix_spawn takes.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (auto& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        throw std::runtime_error("cannot start " + argv.at(0));
    std::this_thread::sleep_for(delay);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    // This is the raw wait status, to be read with the W macros, not an exit code.
    return status;
}

int spawnProgram(std::vector<std::string> args, const std::string& errors)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

std::optional<int> waitAtMost(int pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // Polls every 5 ms. waitpid with WNOHANG returns 0 while the child still runs.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The child is killed and then reaped so it does not stay behind as a zombie.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

int childRunning(const std::string& program)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        int parent = 0;
        // Reads the first four fields of /proc/PID/stat: pid, name in parentheses, state and
        // parent pid. Entries that are not processes fail to parse and are skipped.
        if (stat >> pid >> name >> state >> parent && parent == getpid() && name == "(" + program + ")")
            return std::stoi(pid);
    }
    return -1;
}

} // namespace zvtest
