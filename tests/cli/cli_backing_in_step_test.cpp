// zelvora-cli record with a backing track from a source that hears the
// output, as a singer's machine has it: the copy of the track the source
// hears and the copy mixed in digitally must lie together. Measured on the
// decoded file, click by click, in every run (three runs each: the faults
// this guards against showed in nearly every run).

#include "cli/cli_fixture.h"

#include "support/click_copies.h"
#include "support/file_checks.h"
#include "support/pulse_server_test.h"
#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

using namespace zvtest;
using ::testing::HasSubstr;

namespace {

constexpr int Runs = 3;
constexpr float TrackLevel = 0.6f;
const std::vector<double> ClickTimes { 0.5, 1.3, 2.1 };

// The number zelvora-cli sources gives the source named name; empty when none.
std::string sourceNumber(const std::string& name)
{
    const CommandResult sources = runCli({ "sources" });
    std::istringstream lines(sources.out);
    for (std::string index, mix, listed;
         std::getline(lines, index, '\t') && std::getline(lines, mix, '\t') && std::getline(lines, listed);)
        if (listed == name)
            return index;
    return {};
}

class CliBackingInStepTest : public PulseServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server()) << StartError();
        writeWav(m_track, clickTrack(ClickTimes, 2.5, TrackLevel));
    }

    // Records from source with the click track; the copies of each click.
    std::vector<ClickCopies> record(const std::string& source)
    {
        const std::string out = m_dir.file("sung.mp3");
        const CommandResult r = runCli({ "record", "-o", out, "--force", "--seconds", "3", "--source",
            sourceNumber(source), "--volume", "100", "--backing", m_track });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto copies = findClickCopies(decodeWithEngine(out), TrackLevel);
        EXPECT_EQ(copies.size(), ClickTimes.size()) << "each click twice: digitally and as heard";
        return copies;
    }

    ScopedEnv m_driver { "SDL_AUDIODRIVER", "pulseaudio" };
    TempDir m_config;
    ScopedEnv m_configHome { "XDG_CONFIG_HOME", m_config.path().string() };
    TempDir m_dir;
    const std::string m_track = m_dir.file("clicks.wav");
};

// The input hears the default sink directly (a monitor remapped) and a
// second one through a loopback asked for 20 ms.
class CliBackingServerFiguresTest : public CliBackingInStepTest {
public:
    static void SetUpTestSuite()
    {
        StartServer([](PulseServer& server) {
            server.addDirectMicrophone();
            server.addLoopbackMicrophone(20);
        });
    }
};

TEST_F(CliBackingServerFiguresTest, HeardTrackLiesWithTheMixedOneByTheServersFigures)
{
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        for (const ClickCopies& click : record("FakeMic"))
            EXPECT_NEAR(click.heardLater(), 0.0, 0.020) << "click at " << click.digital << " s";
    }
}

TEST_F(CliBackingServerFiguresTest, TrackHeardThroughALoopbackIsLaterByNoMoreThanTheLoopback)
{
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const auto copies = record("FakeMic2");
        // The loopback's own latency drifts: it is read as the run ends.
        const double loopback = Server()->loopbackLatency();
        for (const ClickCopies& click : copies) {
            EXPECT_GE(click.heardLater(), -0.001) << "heard before it was played: click at " << click.digital;
            EXPECT_LE(click.heardLater(), loopback + 0.020)
                << "click at " << click.digital << " s, the loopback reports " << loopback << " s";
        }
    }
}

// A loopback asked for 150 ms: far beyond what the server's figures know of.
class CliCalibrateTest : public CliBackingInStepTest {
public:
    static void SetUpTestSuite()
    {
        StartServer([](PulseServer& server) { server.addLoopbackMicrophone(150); });
    }
};

// The loopback adapts its buffers for a while after it starts, by some
// milliseconds a second, as a room does not: each run calibrates afresh.
TEST_F(CliCalibrateTest, CalibratedSourceHearsTheTrackWhereItIsMixed)
{
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const CommandResult calibrated = runCli({ "calibrate", "--source", sourceNumber("FakeMic2") });
        ASSERT_EQ(calibrated.exitCode, 0) << calibrated.err;
        EXPECT_THAT(calibrated.out, ::testing::MatchesRegex("延迟 [0-9]+ ms\n"));
        EXPECT_THAT(readBytes(m_config.file("qxzelvora-latency.ini")), HasSubstr("FakeMic2="));
        for (const ClickCopies& click : record("FakeMic2"))
            EXPECT_NEAR(click.heardLater(), 0.0, 0.015) << "click at " << click.digital << " s";
    }
}

TEST_F(CliCalibrateTest, SourceThatHearsNothingIsToldAndNothingIsStored)
{
    const CommandResult r = runCli({ "calibrate", "--source", sourceNumber("Sine source at 440 Hz") });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("没有在所选音源里听到校准的声音，延迟没有保存。"));
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(m_config.file("qxzelvora-latency.ini")));
}

} // namespace
