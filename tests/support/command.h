#pragma once
// Runs a program (no shell) for fixtures and end-to-end tests.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zvtest {

struct CommandResult {
    int exitCode = -1; // -1 when it could not run or was killed
    std::string out;
    std::string err;
};

CommandResult runCommand(const std::vector<std::string>& argv);
// Starts argv (output discarded), sends it signal after the delay and
// returns its wait status.
int runInterrupted(const std::vector<std::string>& argv, std::chrono::milliseconds delay, int signal);
// Starts argv without waiting: standard output discarded, standard error
// into the file errors. The child's pid; -1 when it could not start.
int spawnProgram(std::vector<std::string> argv, const std::string& errors = "/dev/null");
// The wait status once the child exits; nullopt, with the child killed, when
// it still runs after the limit (a hang, not a measure of speed).
std::optional<int> waitAtMost(int pid, std::chrono::seconds limit);
// The pid of a child of this process running program; -1 when none is.
int childRunning(const std::string& program);
// Folder of the built programs (set by ctest), for the CLI tests.
std::string binDir();

// Encodes a WAV to MP3 with lame at a constant bit rate; throws on failure.
void makeMp3(const std::string& wav, const std::string& mp3, int kbps = 128);
// Makes a file with the ffmpeg program (arguments between input and output).
void makeWithFfmpeg(
    const std::string& input, const std::vector<std::string>& args, const std::string& output);

} // namespace zvtest
