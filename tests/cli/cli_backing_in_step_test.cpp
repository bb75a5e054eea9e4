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

#include <cmath>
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
        // The track starts when the output sounds it: a null sink woken by
        // the program first plays out the seconds it rendered ahead.
        const CommandResult r = runCli({ "record", "-o", out, "--force", "--seconds", "5", "--source",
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

// Each run loads its input just before the take, on a server whose output
// sleeps when idle: the program meets devices as they wake, not settled.
class CliBackingServerFiguresTest : public CliBackingInStepTest { };

TEST_F(CliBackingServerFiguresTest, HeardTrackLiesWithTheMixedOneByTheServersTiming)
{
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const std::string microphone = "FakeMic" + std::to_string(run);
        Server()->addDirectMicrophone(microphone);
        for (const ClickCopies& click : record(microphone))
            EXPECT_NEAR(click.heardLater(), 0.0, 0.020) << "click at " << click.digital << " s";
        Server()->removeSource(microphone);
    }
}

TEST_F(CliBackingServerFiguresTest, TrackHeardThroughAFreshLoopbackIsLaterByNoMoreThanTheLoopback)
{
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        Server()->addLoopbackMicrophone(20);
        const auto copies = record("FakeMic2");
        // The loopback's own latency drifts as it starts: it is read as the run ends.
        const double loopback = Server()->loopbackLatency();
        for (const ClickCopies& click : copies) {
            EXPECT_GE(click.heardLater(), -0.001) << "heard before it was played: click at " << click.digital;
            EXPECT_LE(click.heardLater(), loopback + 0.020)
                << "click at " << click.digital << " s, the loopback reports " << loopback << " s";
        }
        Server()->removeSource("FakeMic2");
    }
}

// After a calibration the copies lie together, whatever path the sound took:
// at once, or through a loopback asked for 20 or 150 ms (the latter far beyond
// what the server's timing knows of, and adapting its buffers by a few
// milliseconds a second for a minute after it starts, unlike a room: within
// 15 ms). As a user would, a take is recorded
// first and the path calibrated after: a loopback just loaded passes nothing
// for its first seconds, and a calibration then rightly hears nothing.
struct SoundPath {
    std::string microphone;
    int loopbackMs;
    double within;
};

class CliBackingCalibratedTest : public CliBackingServerFiguresTest,
                                 public ::testing::WithParamInterface<SoundPath> { };

TEST_P(CliBackingCalibratedTest, SourceHearsTheTrackWhereItIsMixed)
{
    const auto& [microphone, loopbackMs, within] = GetParam();
    if (loopbackMs > 0)
        Server()->addLoopbackMicrophone(loopbackMs);
    else
        Server()->addDirectMicrophone(microphone);
    const CommandResult first = runCli({ "record", "-o", m_dir.file("first.mp3"), "--force", "--seconds", "5",
        "--source", sourceNumber(microphone), "--backing", m_track });
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // A loopback adapts its buffers for a while after it starts, as a
    // room does not: each take is calibrated just before, and what the
    // loopback drifted by meanwhile is its own.
    for (int run = 0; run < 2; ++run) {
        const double before = loopbackMs > 0 ? Server()->loopbackLatency() : 0.0;
        const CommandResult calibrated = runCli({ "calibrate", "--source", sourceNumber(microphone) });
        ASSERT_EQ(calibrated.exitCode, 0) << calibrated.err;
        EXPECT_THAT(calibrated.out, ::testing::MatchesRegex("延迟 [0-9]+ ms\n"));
        EXPECT_THAT(readBytes(m_config.file("qxzelvora-latency.ini")), HasSubstr(microphone + "="));
        const auto copies = record(microphone);
        const double drift = loopbackMs > 0 ? std::fabs(Server()->loopbackLatency() - before) : 0.0;
        for (const ClickCopies& click : copies)
            EXPECT_NEAR(click.heardLater(), 0.0, within + drift)
                << "click at " << click.digital << " s, the loopback drifted by " << drift << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CliBackingCalibratedTest,
    ::testing::Values(SoundPath { "FakeMic", 0, 0.010 }, SoundPath { "FakeMic2", 20, 0.010 },
        SoundPath { "FakeMic2", 150, 0.015 }),
    [](const ::testing::TestParamInfo<SoundPath>& info) {
        return info.param.loopbackMs > 0 ? "Loopback" + std::to_string(info.param.loopbackMs) + "ms"
                                         : "Direct";
    });

TEST_F(CliBackingServerFiguresTest, SourceThatHearsNothingIsToldAndNothingIsStored)
{
    const CommandResult r = runCli({ "calibrate", "--source", sourceNumber("Sine source at 440 Hz") });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("没有在所选音源里听到校准的声音，延迟没有保存。"));
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(m_config.file("qxzelvora-latency.ini")));
}

} // namespace
