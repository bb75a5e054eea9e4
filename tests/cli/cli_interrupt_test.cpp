#include "support/command.h"
#include "support/file_checks.h"
#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using namespace zvtest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A zombie has ended; only its parent's reaping is left.
bool running(pid_t pid)
{
    const std::string stat = readBytes("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

} // namespace

// Ctrl-C during a cut ends it as a failure: no output and no unfinished
// hidden file stay behind.
TEST(CliInterruptTest, InterruptedCutLeavesNothingBehind)
{
    TempDir dir;
    writeWav(dir.file("src.wav"), sine(440, 20.0));
    fs::create_directory(dir.file("bin"));
    // An encoder slow to start: the cut is still running when the signal comes.
    writeScript(dir.file("bin/lame"), "sleep 1; exec cat > \"$5\"");
    ScopedEnv path("PATH", dir.file("bin") + ":/usr/bin:/bin");

    const int status = runInterrupted({ binDir() + "/zelvora-cli", "cut", dir.file("src.wav"), "-o",
                                          dir.file("out.mp3"), "--start", "00:00.000", "--end", "00:20.000" },
        std::chrono::milliseconds(400), SIGINT);

    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of cleaning up";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "src.wav" || entry.path().filename() == "bin")
            << "left behind: " << entry.path();
}

// Whatever the encoder hangs on, Ctrl-C or SIGTERM ends the cut at once as
// interrupted, ends the encoder with everything it started, and leaves no
// file behind. Each stand-in encoder writes its process ids to a mark once
// it has reached its phase.
TEST(CliInterruptTest, InterruptEndsTheCutAtOnceWhateverTheEncoderHangsOn)
{
    struct Phase {
        std::string name;
        std::string script; // MARK stands for the mark's path
    };
    const std::vector<Phase> phases {
        { "slow to start", "sleep 60 & echo $$ $! > MARK; wait; exec cat > \"$5\"" },
        { "stops reading", "head -c 4096 > /dev/null; echo $$ > MARK; exec sleep 60" },
        { "slow to finish", "cat > \"$5\"; echo $$ > MARK; exec sleep 60" },
    };
    TempDir sources;
    const std::string source = sources.file("src.wav");
    writeWav(source, sine(440, 20.0));
    for (const auto& phase : phases) {
        for (const int signal : { SIGINT, SIGTERM }) {
            SCOPED_TRACE(phase.name + ", signal " + std::to_string(signal));
            TempDir dir;
            TempDir scratch;
            const std::string mark = scratch.file("mark");
            fs::create_directory(dir.file("bin"));
            std::string script = phase.script;
            script.replace(script.find("MARK"), 4, "\"" + mark + "\"");
            writeScript(dir.file("bin/lame"), script);
            ScopedEnv path("PATH", dir.file("bin") + ":/usr/bin:/bin");

            const pid_t cli
                = spawnProgram({ binDir() + "/zelvora-cli", "cut", source, "-o", dir.file("out.mp3"),
                                   "--start", "00:00.000", "--end", "00:20.000" },
                    scratch.file("errors"));
            ASSERT_GT(cli, 0);
            const auto markDeadline = Clock::now() + std::chrono::seconds(10);
            while (readBytes(mark).find('\n') == std::string::npos && Clock::now() < markDeadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::istringstream markText(readBytes(mark));
            const std::vector<pid_t> encoder { std::istream_iterator<pid_t>(markText), {} };
            EXPECT_FALSE(encoder.empty()) << "the encoder never reached its phase";

            const auto signalled = Clock::now();
            kill(cli, signal);
            const auto status = waitAtMost(cli, std::chrono::seconds(10));
            const auto took = Clock::now() - signalled;
            for (pid_t pid : encoder) {
                if (running(pid)) {
                    ADD_FAILURE() << "encoder process " << pid << " outlived the cut";
                    kill(pid, SIGKILL);
                }
            }
            ASSERT_TRUE(status) << "still running 10 s after the signal";
            ASSERT_TRUE(WIFEXITED(*status)) << "killed by the signal instead of cleaning up";
            EXPECT_EQ(WEXITSTATUS(*status), 1);
            EXPECT_LT(took, std::chrono::seconds(2));
            EXPECT_NE(
                readBytes(scratch.file("errors")).find("剪切已中断，输出文件没有写成。"), std::string::npos)
                << readBytes(scratch.file("errors"));
            for (const auto& entry : fs::directory_iterator(dir.path()))
                EXPECT_EQ(entry.path().filename(), "bin") << "left behind: " << entry.path();
        }
    }
}
