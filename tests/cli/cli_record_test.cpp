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

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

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
// monitor is the mix source the window selects, a 440 Hz sine source, and
// FakeMic, which hears the null sink and sends as it goes.
class CliRecordTest : public PulseServerTest {
public:
    static void SetUpTestSuite()
    {
        StartServer([](PulseServer& server) { server.addDirectMicrophone(); });
    }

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
            else if (name == "FakeMic")
                m_microphone = index;
            else if (name.starts_with("Monitor of Null Output") && m_monitor.empty())
                m_monitor = index;
        ASSERT_FALSE(m_sine.empty()) << sources.out;
        ASSERT_FALSE(m_microphone.empty()) << sources.out;
    }

    // The leaks a sanitizer build finds in libpulse, as SDL's driver uses it,
    // are not the program's.
    static std::string leakSuppressions(const TempDir& dir)
    {
        writeBytes(dir.file("lsan.supp"), "leak:libpulse\n");
        return "suppressions=" + dir.file("lsan.supp");
    }

    // An earlier recording at keep.mp3, as a failed one must leave it.
    std::string earlierRecording()
    {
        const std::string keep = m_dir.file("keep.mp3");
        writeWav(m_dir.file("earlier.wav"), sine(1000, 1.0, Rate, 2, 0.5));
        makeMp3(m_dir.file("earlier.wav"), keep);
        return keep;
    }

    ScopedEnv m_driver { "SDL_AUDIODRIVER", "pulseaudio" };
    TempDir m_sanitizerDir;
    ScopedEnv m_leaks { "LSAN_OPTIONS", leakSuppressions(m_sanitizerDir) };
    TempDir m_config;
    ScopedEnv m_configHome { "XDG_CONFIG_HOME", m_config.path().string() };
    std::string m_sine;
    std::string m_microphone;
    std::string m_monitor;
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
    // Long enough for a null sink woken by the program to play out first the
    // seconds it rendered ahead.
    const CommandResult r
        = runCli({ "record", "-o", out, "--seconds", "4.5", "--backing", track, "--backing-volume", "50" });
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

TEST_F(CliRecordTest, MixSourceWithABackingTrackRecordsTheTrackAsHeardEveryRun)
{
    // Three runs: the capture that got nothing while the track played did so
    // in nearly every run.
    const std::string track = m_dir.file("track.wav");
    writeWav(track, sine(1000, 4.0, Rate, 2, 0.5));
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const std::string out = m_dir.file("sung.mp3");
        const CommandResult r = runCli({ "record", "-o", out, "--force", "--seconds", "4", "--source",
            m_monitor, "--volume", "100", "--backing", track });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Signal got = decodeWithEngine(out);
        EXPECT_NEAR(got.seconds(), 4.0, 0.05);
        // The monitor hears the track from when the output plays it: a null
        // sink woken by the program first plays out the seconds it rendered
        // ahead. The recording is not silent, it holds the track.
        EXPECT_GT(toneDb(got, 1000, 2.3, 3.4), -20.0) << "the track as the monitor heard it";
    }
}

// The take ends at its length: the program waits only for what the source
// took in up to then, not for a burst. The time counts from the first sound
// written: a null sink woken by the capture leaves its monitor silent while it
// plays out what it rendered ahead.
TEST_F(CliRecordTest, RecordingEndsWithinASecondOfItsLength)
{
    using Clock = std::chrono::steady_clock;
    const pid_t pid
        = startCli({ "record", "-o", m_dir.file("short.mp3"), "--seconds", "2", "--source", m_microphone });
    ASSERT_GT(pid, 0);
    const bool writing = waitFor(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
                if (entry.path().filename().string().starts_with(".") && entry.file_size() > 0)
                    return true;
            return false;
        },
        std::chrono::seconds(20));
    const auto sounding = Clock::now();
    int status = 0;
    waitpid(pid, &status, 0);
    const double took = std::chrono::duration<double>(Clock::now() - sounding).count();
    ASSERT_TRUE(writing);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LE(took, 3.0) << "the source's sound arrives as it goes, not in bursts";
    EXPECT_NEAR(decodeWithEngine(m_dir.file("short.mp3")).seconds(), 2.0, 0.05);
}

// A source that sends nothing (suspended): the recording stops after 5 s
// with the source's name, and one ended before any sound came fails too;
// either way the earlier file stays byte for byte.
TEST_F(CliRecordTest, SourceThatSendsNothingReplacesNothing)
{
    const std::string keep = earlierRecording();
    const std::string earlier = readBytes(keep);
    Server()->suspendSource("fakemic", true);
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> interruptAfter;
        std::string message;
    };
    const std::vector<Case> cases {
        { "no sound for 5 s", std::nullopt, "音源“FakeMic”5 秒没有送来任何声音" },
        { "interrupted before any sound", std::chrono::milliseconds(1500), "没有录到任何声音" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string errors = m_dir.file("errors.txt");
        const auto started = std::chrono::steady_clock::now();
        const int pid = spawnProgram({ binDir() + "/zelvora-cli", "record", "-o", keep, "--force",
                                         "--seconds", "60", "--source", m_microphone },
            errors);
        ASSERT_GT(pid, 0);
        if (c.interruptAfter) {
            std::this_thread::sleep_for(*c.interruptAfter);
            kill(pid, SIGTERM);
        }
        const auto status = waitAtMost(pid, std::chrono::seconds(30));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_TRUE(status) << "still recording";
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_LT(took, 10.0);
        EXPECT_THAT(readBytes(errors), HasSubstr(c.message));
        EXPECT_EQ(readBytes(keep), earlier);
        EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAre("earlier.wav", "errors.txt", "keep.mp3"));
    }
    Server()->suspendSource("fakemic", false);
}

} // namespace
