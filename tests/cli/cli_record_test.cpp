#include "cli/cli_fixture.h"

#include "support/disk_capture.h"
#include "support/file_checks.h"
#include "support/pulse_server_test.h"
#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

using namespace zvtest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

constexpr int Rate = 44100;

// Starts zelvora-cli with args, its output discarded; its pid, or -1.
pid_t startCli(const std::vector<std::string>& args)
{
    std::vector<std::string> argv { binDir() + "/zelvora-cli" };
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// zelvora-cli record against a private sound server: a null sink, whose
// monitor is the mix source the window selects, and a 440 Hz sine source.
class CliRecordTest : public PulseServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server()) << StartError();
        const CommandResult sources = runCli({ "sources" });
        ASSERT_EQ(sources.exitCode, 0) << sources.err;
        std::istringstream lines(sources.out);
        for (std::string index, mix, name;
             std::getline(lines, index, '\t') && std::getline(lines, mix, '\t') && std::getline(lines, name);)
            if (name.starts_with("Sine source"))
                m_sine = index;
        ASSERT_FALSE(m_sine.empty()) << sources.out;
    }

    // The leaks a sanitizer build finds in libpulse, as SDL's driver uses it,
    // are not the program's.
    static std::string leakSuppressions(const TempDir& dir)
    {
        writeBytes(dir.file("lsan.supp"), "leak:libpulse\n");
        return "suppressions=" + dir.file("lsan.supp");
    }

    ScopedEnv m_driver { "SDL_AUDIODRIVER", "pulseaudio" };
    TempDir m_sanitizerDir;
    ScopedEnv m_leaks { "LSAN_OPTIONS", leakSuppressions(m_sanitizerDir) };
    std::string m_sine;
    TempDir m_dir;
};

TEST_F(CliRecordTest, RecordsTheSourceForTheSecondsAndPrintsThePath)
{
    const std::string out = m_dir.file("voice.mp3");
    const CommandResult r
        = runCli({ "record", "-o", out, "--seconds", "1.5", "--source", m_sine, "--volume", "100" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    const Signal got = decodeWithEngine(out);
    EXPECT_NEAR(got.seconds(), 1.5, 0.2);
    EXPECT_NEAR(dominantHz(got.mono(0.2, 1.2), Rate, 220, 880), 440.0, 1.0);
    EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAre("voice.mp3"));
}

TEST_F(CliRecordTest, BackingTrackIsPlayedToTheMixSourceTheWindowSelects)
{
    const std::string track = m_dir.file("track.wav");
    writeWav(track, sine(1000, 1.0, Rate, 2, 0.5));
    const std::string out = m_dir.file("sung.mp3");
    const CommandResult r
        = runCli({ "record", "-o", out, "--seconds", "2", "--backing", track, "--backing-volume", "50" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Signal got = decodeWithEngine(out);
    const SoundSpan sound = findSound(got, 0.01f);
    EXPECT_NEAR(sound.seconds(Rate), 1.0, 0.2);
    const double middle = (sound.begin + sound.end) / 2.0 / Rate;
    // The track at half its amplitude, captured at the default input volume of 40.
    EXPECT_NEAR(toneDb(got, 1000, middle - 0.2, middle + 0.2), 20 * std::log10(0.5 * 0.5 * 0.4), 1.0);
}

TEST_F(CliRecordTest, InterruptEndsTheRecordingEarlyWithACompleteFile)
{
    const std::string out = m_dir.file("short.mp3");
    const pid_t pid = startCli({ "record", "-o", out, "--seconds", "60", "--source", m_sine });
    ASSERT_GT(pid, 0);
    // Interrupted once the encoder has written some of it.
    const bool writing = waitFor([&] {
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            if (entry.path().filename().string().starts_with(".") && entry.file_size() > 8192)
                return true;
        return false;
    });
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(writing);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of finishing";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const Signal got = decodeWithEngine(out);
    EXPECT_GT(got.seconds(), 0.5);
    EXPECT_LT(got.seconds(), 30.0);
    EXPECT_NEAR(dominantHz(got.mono(0.1, 0.5), Rate, 220, 880), 440.0, 1.0);
    EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAre("short.mp3"));
}

TEST_F(CliRecordTest, RefusalsLeaveEveryFileAsItWas)
{
    const std::string existing = m_dir.file("existing.mp3");
    writeBytes(existing, "an earlier recording");
    const std::string track = m_dir.file("track.wav");
    writeWav(track, sine(1000, 0.5, Rate, 2, 0.5));
    const std::string trackBytes = readBytes(track);
    const std::string fresh = m_dir.file("fresh.mp3");
    TempDir emptyPath;
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
        bool withoutLame = false;
    };
    const std::vector<Case> cases {
        { "output exists", { "-o", existing, "--seconds", "1" }, 1, "--force" },
        { "output is the backing track", { "-o", track, "--seconds", "1", "--backing", track, "--force" }, 1,
            "输出文件不能是源文件本身" },
        { "no such source", { "-o", fresh, "--seconds", "1", "--source", "999" }, 1, "zelvora-cli sources" },
        { "encoder missing", { "-o", fresh, "--seconds", "1", "--source", m_sine }, 1, "找不到lame", true },
        { "backing track missing", { "-o", fresh, "--seconds", "1", "--backing", m_dir.file("none.wav") }, 1,
            "伴奏文件不存在" },
        { "no length", { "-o", fresh }, 2, "--seconds" },
        { "volume out of range", { "-o", fresh, "--seconds", "1", "--volume", "5" }, 2, "10 到 100" },
        { "backing volume alone", { "-o", fresh, "--seconds", "1", "--backing-volume", "50" }, 2,
            "--backing" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScopedEnv> path;
        if (c.withoutLame)
            path.emplace("PATH", emptyPath.path().string());
        std::vector<std::string> args { "record" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_EQ(readBytes(existing), "an earlier recording");
        EXPECT_EQ(readBytes(track), trackBytes);
        EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAreArray({ "existing.mp3", "track.wav" }));
    }
}

} // namespace
