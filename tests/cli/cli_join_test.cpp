/*
 * Runs the join command on three short sources that differ in format, rate and channel count. The
 * fixture writes them afresh into each test's own folder. joinArgs builds the usual command line,
 * so tests only add options. The checks cover output length under fade and gap settings, bit rate,
 * failures that must leave every file as it was, command-line errors that exit with 2, and an
 * interrupted join.
 */
#include "cli/cli_fixture.h"

#include "support/command.h"
#include "support/file_checks.h"
#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace zvtest;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Three short tones: 1.0 s of WAV, 1.5 s of MP3 and 0.8 s of mono WAV at 22050 Hz.
class CliJoinTest : public ::testing::Test {
protected:
    // b.wav is removed after conversion, so the folder holds only a.wav, b.mp3 and c.wav; the name
    // snapshots compare against that.
    CliJoinTest()
    {
        writeWav(m_dir.file("a.wav"), sine(440, 1.0));
        writeWav(m_dir.file("b.wav"), sine(660, 1.5));
        makeMp3(m_dir.file("b.wav"), m_dir.file("b.mp3"));
        fs::remove(m_dir.file("b.wav"));
        writeWav(m_dir.file("c.wav"), sine(880, 0.8, 22050, 1));
    }
    // The inputs are always a, b and c in that order, with options after -o OUTPUT.
    std::vector<std::string> joinArgs(const std::string& output, std::vector<std::string> options = {}) const
    {
        std::vector<std::string> args { "join", m_dir.file("a.wav"), m_dir.file("b.mp3"), m_dir.file("c.wav"),
            "-o", output };
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }

    TempDir m_dir;
};

TEST_F(CliJoinTest, JoinsWithThePageDefaultsOrTheGivenTiming)
{
    struct Case {
        std::vector<std::string> options;
        double seconds;
        long bitRate;
    };
    // The inputs sum to 1.0 + 1.5 + 0.8 = 3.3 s, with two joins between them. The defaults give
    // 2.3 s, 0.5 s less per join. --gap 1 with no fade gives 5.3 s, and gap -0.25 gives 2.8 s.
    for (const Case& c : { Case { {}, 3.3 - 2 * 0.5, 128000 },
             Case { { "--fade", "0", "--gap", "1", "--bitrate", "192" }, 3.3 + 2 * 1.0, 192000 },
             Case { { "--gap=-0.25", "--fade=0.25" }, 3.3 - 2 * 0.25, 128000 } }) {
        SCOPED_TRACE(c.seconds);
        const std::string out = m_dir.file("out.mp3");
        fs::remove(out);

        const CommandResult r = runCli(joinArgs(out, c.options));

        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, out + "\n");
        EXPECT_NEAR(decodeWithEngine(out).seconds(), c.seconds, 0.002);
        const Probe p = probe(out);
        EXPECT_EQ(p.codec, "mp3");
        EXPECT_EQ(p.bitRate, c.bitRate);
    }
    // --help must show the join usage line.
    EXPECT_THAT(runCli({ "--help" }).out, HasSubstr("zelvora-cli join FILE... -o OUTPUT"));
}

// Each refusal and failure exits with 1, says why, and leaves the folder, the
// inputs and any existing output as they were.
TEST_F(CliJoinTest, RefusalsAndFailuresTouchNothing)
{
    const auto f = [this](const std::string& name) { return m_dir.file(name); };
    fs::create_directory(f("failing-bin"));
    writeScript(f("failing-bin/lame"), "cat >/dev/null; exit 1");
    fs::create_directory(f("other"));
    fs::create_symlink(f("b.mp3"), f("other/link.mp3"));
    // An empty file, for the case where an input cannot be opened.
    writeBytes(f("empty.wav"), "");

    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string message;
        std::string path = ""; // PATH for the run; "" keeps the test's own
    };
    const std::vector<Case> cases {
        { "existing output without --force", joinArgs(f("out.mp3")), "已经存在。要覆盖它，请加上 --force。" },
        { "output is an input", joinArgs(f("b.mp3"), { "--force" }),
            "输出文件不能是源文件本身，请另选输出文件。" },
        { "output links to an input", joinArgs(f("other/link.mp3"), { "--force" }),
            "输出文件不能是源文件本身，请另选输出文件。" },
        { "an input cannot be opened", { "join", f("a.wav"), f("empty.wav"), "-o", f("out.mp3"), "--force" },
            "文件打开失败：不支持的文件格式 " + f("empty.wav") + " (41)" },
        { "failing encoder", joinArgs(f("out.mp3"), { "--force" }), "编码失败，输出文件没有写成(",
            f("failing-bin") },
    };
    // Written once before the loop. Every case, including the forced failing-encoder run, must
    // leave these bytes.
    writeBytes(f("out.mp3"), "previous output");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto namesBefore = folderNames(m_dir.path().string());
        // b.mp3 and c.wav are joined into one string, so a single comparison covers both.
        const std::string inputBytes = readBytes(f("b.mp3")) + readBytes(f("c.wav"));

        const CommandResult r = [&] {
            // The PATH change lasts only for this run; an empty path keeps the current value.
            const ScopedEnv path("PATH", c.path.empty() ? std::getenv("PATH") : c.path);
            return runCli(c.args);
        }();

        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(folderNames(m_dir.path().string()), namesBefore);
        EXPECT_EQ(readBytes(f("b.mp3")) + readBytes(f("c.wav")), inputBytes);
        EXPECT_EQ(readBytes(f("out.mp3")), "previous output");
    }
}

TEST_F(CliJoinTest, BadCommandLinesExitWith2)
{
    const std::string out = m_dir.file("out.mp3");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Command-line errors exit with 2, unlike failures while running, which exit with 1. No case
    // may create the output.
    for (const Case& c : {
             Case { { "join", "-o", out }, "缺少要合并的文件" },
             Case { { "join", m_dir.file("a.wav"), "", "-o", out }, "要合并的文件名为空" },
             Case { { "join", m_dir.file("a.wav") }, "缺少输出文件（--output）" },
             Case { joinArgs(out, { "--fade", "-1" }), "选项 --fade 的淡变时长必须在 0 到 60 秒之间" },
             Case { joinArgs(out, { "--gap", "x" }), "选项 --gap 的值不是数字" },
             Case { joinArgs(out, { "--gap", "61" }), "选项 --gap 的间隔必须在 -60 到 60 秒之间" },
             Case { joinArgs(out, { "--bitrate", "100" }), "比特率必须是" },
             Case { joinArgs(out, { "--start", "00:00.000" }), "未知的选项：--start" },
         }) {
        const CommandResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
    EXPECT_FALSE(fs::exists(out));
}

// Ctrl-C during a join ends it as a failure: no output and no unfinished
// hidden file stay behind.
TEST_F(CliJoinTest, InterruptedJoinLeavesNothingBehind)
{
    writeWav(m_dir.file("long.wav"), sine(440, 20.0));
    fs::create_directory(m_dir.file("bin"));
    // An encoder slow to start: the join is still running when the signal comes.
    writeScript(m_dir.file("bin/lame"), "sleep 1; exec cat > \"$5\"");
    // The slow lame comes first on PATH; /usr/bin and /bin remain for everything else.
    const ScopedEnv path("PATH", m_dir.file("bin") + ":/usr/bin:/bin");
    const auto namesBefore = folderNames(m_dir.path().string());

    // SIGINT arrives after 400 ms, while the encoder is still in its 1 s sleep. The status must
    // show a normal exit with 1, not death by the signal.
    const int status = runInterrupted({ binDir() + "/zelvora-cli", "join", m_dir.file("long.wav"),
                                          m_dir.file("long.wav"), "-o", m_dir.file("out.mp3") },
        std::chrono::milliseconds(400), SIGINT);

    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of cleaning up";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(folderNames(m_dir.path().string()), namesBefore);
}

} // namespace
