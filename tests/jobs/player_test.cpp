/*
 * Tests a file player whose rendered sound is captured to a raw file, while the test thread runs
 * the queue the players post to. Reading the capture back, the tests check the exact frames of a
 * range play, the mixing of two players, where a pinned pause resumes, that freed players fall
 * silent and drop queued notifications, and how range edges are ramped. A last test, without a
 * sound device, checks how positions and lengths convert between bytes and milliseconds.
 */
#include "jobs/player.h"

#include "base/task_queue.h"
#include "support/disk_capture.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/tone_steps.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace engine = zv::engine;
using namespace std::chrono_literals;
using namespace zvtest;

namespace {

// Players on SDL's disk driver: the test thread stands in for the GUI thread
// and drains what the players post.
class PlayerTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // Every frame the players render lands in this file; finish() reads it back as a signal.
    DiskCapture m_capture { m_dir.file("played.raw") };
    // The players post their notifications here; running it delivers OnStop on the test thread.
    TTaskQueue m_gui;
};

TEST_F(PlayerTest, RangePlaySoundsExactlyTheRangeThenNotifiesOnceOnTheGuiThread)
{
    // Each frame holds its own index, so the capture tells which frames sounded.
    writeWav(m_dir.file("ramp.wav"), ramp(3 * 44100));
    TPlayer player(m_dir.file("ramp.wav"), m_gui.Poster());
    // Ramping would change the edge samples, so it is off to compare every frame exactly.
    player.RampEdges = false;
    std::vector<bool> playingAtStop;
    std::vector<std::thread::id> stopThreads;
    // Records Playing() and the thread at each notification, to prove one stop arrives, on the
    // queue's thread, while Playing still reads true.
    player.OnStop = [&] {
        playingAtStop.push_back(player.Playing());
        stopThreads.push_back(std::this_thread::get_id());
    };

    // From 1000 ms to 2500 ms, starting at the range's own start.
    player.PlayRange(1000, 2500, 1000);
    EXPECT_TRUE(player.Playing());
    ASSERT_TRUE(m_gui.RunUntil([&] { return !playingAtStop.empty(); }, 10s));
    // Draining on after the first stop lets a second notification show up in playingAtStop.
    m_gui.RunFor(300ms);

    EXPECT_EQ(playingAtStop, std::vector<bool> { true });
    EXPECT_EQ(stopThreads.front(), std::this_thread::get_id());
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.RangeStart(), 1000u);
    EXPECT_EQ(player.RangeEnd(), 2500u);
    EXPECT_EQ(player.RangeLength(), 1500u);

    const Signal played = m_capture.finish();
    const SoundSpan sound = findSound(played, 0);
    // 1.5 s at 44100 Hz is 66150 frames.
    ASSERT_EQ(sound.end - sound.begin, 66150u) << "frames from 1.000 s to 2.500 s";
    std::size_t wrong = 0;
    for (std::size_t i = sound.begin; i < sound.end; ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            // Samples come back scaled to about -1..1; multiplying by 32768 recovers the 16-bit
            // ramp value.
            const auto sample = static_cast<std::int16_t>(std::lround(played.samples[2 * i + c] * 32768));
            // The range starts at 1000 ms, source frame 44100, so sounded frame k must hold 44100
            // + k, masked to 16 bits; only the first mismatch is reported, but every one is
            // counted.
            if (rampIndex(sample) != static_cast<int>((44100 + i - sound.begin) & 0xFFFF) && wrong++ == 0)
                ADD_FAILURE() << "frame " << i - sound.begin << " of the range holds source frame "
                              << rampIndex(sample);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(PlayerTest, RangeThatCannotStartChangesNothing)
{
    writeWav(m_dir.file("tone.wav"), sine(440, 2.0));
    TPlayer player(m_dir.file("tone.wav"), m_gui.Poster());
    int stops = 0;
    player.OnStop = [&stops] { ++stops; };

    // An empty range, and a range whose play position 1200 lies past its end 1000, must both be
    // refused.
    player.PlayRange(1000, 1000, 1000);
    player.PlayRange(500, 1000, 1200);
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.RangeStart(), 0u);
    EXPECT_EQ(player.RangeEnd(), 0u);
    EXPECT_EQ(player.RangeSync(), 0u);
    // Nothing to remove or pause: harmless.
    player.RemoveRangeSync();
    player.Pause();
    // Draining the queue would deliver any stray notification.
    m_gui.RunFor(300ms);
    EXPECT_EQ(stops, 0);

    const SoundSpan sound = findSound(m_capture.finish());
    // An end of 0 means findSound found no sound at all.
    EXPECT_EQ(sound.end, 0u) << "something sounded";
}

// Both the range's end and the stream's end notify; the page's handlers
// rely on the second finding Playing already false.
TEST_F(PlayerTest, RangeEndingAtTheStreamEndLeavesPlayingFalseForALaterNotification)
{
    writeWav(m_dir.file("tone.wav"), sine(440, 1.0));
    TPlayer player(m_dir.file("tone.wav"), m_gui.Poster());
    std::vector<bool> playingAtStop;
    player.OnStop = [&] { playingAtStop.push_back(player.Playing()); };

    // The range ends at the stream's own length, so the range end and the stream end arrive
    // together.
    player.PlayRange(600, player.LengthMs(), 600);
    ASSERT_TRUE(m_gui.RunUntil([&] { return !playingAtStop.empty(); }, 10s));
    m_gui.RunFor(300ms);

    ASSERT_FALSE(playingAtStop.empty());
    EXPECT_TRUE(playingAtStop.front());
    for (std::size_t i = 1; i < playingAtStop.size(); ++i)
        EXPECT_FALSE(playingAtStop[i]) << "notification " << i;
    EXPECT_FALSE(player.Playing());
}

TEST_F(PlayerTest, TwoPlayersOnOneFileMixAndPausingOneLeavesTheOther)
{
    // The checks below rely on the file's first second holding 440 Hz and its second 1000 Hz, each
    // at amplitude 0.25.
    writeWav(m_dir.file("steps.wav"), toneSteps({ 440, 1000 }, 1.0, 44100, 2, 0.25));
    TPlayer low(m_dir.file("steps.wav"), m_gui.Poster());
    TPlayer high(m_dir.file("steps.wav"), m_gui.Poster());
    int lowStops = 0;
    bool highStopped = false;
    low.OnStop = [&lowStops] { ++lowStops; };
    high.OnStop = [&highStopped] { highStopped = true; };

    low.PlayRange(0, 1000, 0);
    high.PlayRange(1000, 2000, 1000);
    // At 500 ms both sound; pausing low must leave high to run to its range end.
    m_gui.RunFor(500ms);
    low.Pause();
    EXPECT_FALSE(low.Playing());
    ASSERT_TRUE(m_gui.RunUntil([&] { return highStopped; }, 10s));
    EXPECT_EQ(lowStops, 0) << "a pause is not a stop";

    const Signal played = m_capture.finish();
    // The first sounded frame gives the time origin for the windows below.
    const double s = static_cast<double>(findSound(played).begin) / played.rate;
    // 20·log10(0.25) is about -12.04 dB, the level of one tone at amplitude 0.25.
    const double full = 20 * std::log10(0.25);
    // From 0.1 s to 0.4 s both tones sound at full level: the players mix, neither replaces the
    // other.
    EXPECT_NEAR(toneDb(played, 440, s + 0.1, s + 0.4), full, 1.0);
    EXPECT_NEAR(toneDb(played, 1000, s + 0.1, s + 0.4), full, 1.0);
    // After the pause the 440 Hz tone must be at least 50 dB down, while the 1000 Hz tone keeps
    // its level.
    EXPECT_LT(toneDb(played, 440, s + 0.75, s + 0.95), full - 50) << "the paused player still sounds";
    EXPECT_NEAR(toneDb(played, 1000, s + 0.75, s + 0.95), full, 1.0);
}

// The sound rendered ahead of the device plays out after a pause; pinned, the
// position stands where the sound was heard, and playing on replays from there.
TEST_F(PlayerTest, APinnedPauseStandsStillAndResumesWhereItStood)
{
    writeWav(m_dir.file("ramp.wav"), ramp(3 * 44100));
    TPlayer player(m_dir.file("ramp.wav"), m_gui.Poster());
    player.Play();
    m_gui.RunFor(500ms);
    player.Pause();
    // Pinned straight after the pause, the reported position stays where the sound was heard even
    // though rendered sound keeps playing out.
    player.PinPosition();
    const std::uint32_t pinnedMs = player.PositionMs();
    // Byte position over 4 bytes per frame gives the 16-bit stereo frame at the pin.
    const auto pinnedFrame = static_cast<int>(engine::channelGetPosition(player.Stream()) / 4);
    m_gui.RunFor(300ms);
    // 300 ms later the pinned position has not moved.
    EXPECT_EQ(player.PositionMs(), pinnedMs);

    player.Play();
    m_gui.RunFor(300ms);
    player.Pause();
    const Signal played = m_capture.finish();
    // The first frame after the pause's silence, the longest within the sound
    // (a busy machine may leave short gaps).
    std::size_t frame = 0, longest = 0;
    // Counts runs of zero left-channel samples from the first sound on; the frame that ends the
    // longest run is the first one replayed after the pause.
    for (std::size_t i = findSound(played).begin, run = 0; i < played.frames(); ++i) {
        if (played.samples[2 * i] == 0) {
            ++run;
        } else if (run > 0) {
            if (run > longest) {
                longest = run;
                frame = i;
            }
            run = 0;
        }
    }
    ASSERT_GT(longest, 0u);
    const auto sample = static_cast<std::int16_t>(std::lround(played.samples[2 * frame] * 32768));
    // That frame must hold the source frame at the pin, so playing resumed where the pause stood.
    EXPECT_EQ(rampIndex(sample), pinnedFrame & 0xFFFF);
}

// A notification can wait in the GUI queue while its player is freed: it must
// not reach the freed player (the sanitizer build sees any access).
TEST_F(PlayerTest, FreeingPlayersStopsTheirSoundAndDropsTheirNotifications)
{
    writeWav(m_dir.file("steps.wav"), toneSteps({ 440, 1000 }, 1.0, 44100, 2, 0.25));
    std::atomic<int> posted = 0;
    // Wraps the poster to count posts from whatever thread the players post on.
    const PostToGui post = [&posted, gui = m_gui.Poster()](std::function<void()> task) {
        gui(std::move(task));
        ++posted;
    };
    auto ended = std::make_unique<TPlayer>(m_dir.file("steps.wav"), post);
    auto playing = std::make_unique<TPlayer>(m_dir.file("steps.wav"), post);
    int stops = 0;
    ended->OnStop = [&stops] { ++stops; };
    playing->OnStop = [&stops] { ++stops; };

    // The first range lasts 300 ms, so it ends and posts while the second still has a second to
    // play.
    ended->PlayRange(0, 300, 0);
    playing->PlayRange(1000, 2000, 1000);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polls the counter, not the queue, so the notification stays undelivered while the players
    // are freed.
    while (posted == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(posted, 1) << "the first range did not end";
    ended.reset();
    playing.reset();
    // Draining now runs the waiting task; it must not call OnStop, and freed players post nothing
    // more.
    m_gui.RunFor(1500ms);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(posted, 1);

    const Signal played = m_capture.finish();
    // Under half a second in all: the 300 ms range, and nothing from the player freed while it
    // played.
    EXPECT_LT(findSound(played).seconds(played.rate), 0.5) << "the freed player went on sounding";
}

// A range play of a loud tone: with RampEdges the sound rises from and falls
// to silence, also when it starts part-way into the range; without, it
// starts and stops loud.
TEST(PlayerEdges, RangePlayRampsItsEdgesUnlessSwitchedOff)
{
    struct Case {
        std::string name;
        bool rampEdges;
        std::uint32_t fromMs;
        bool quiet;
    };
    // The part-way case starts at 901 ms, inside the 501 to 1501 ms range, so the ramp must also
    // cover a start that is not the range's start.
    const Case cases[] = {
        { "ramped", true, 501, true },
        { "ramped from part-way", true, 901, true },
        { "exact", false, 501, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        DiskCapture capture(dir.file("played.raw"));
        TTaskQueue gui;
        writeWav(dir.file("tone.wav"), quadrature(250, 2.0, 44100, 0.9));
        TPlayer player(dir.file("tone.wav"), gui.Poster());
        player.RampEdges = c.rampEdges;
        bool stopped = false;
        player.OnStop = [&stopped] { stopped = true; };
        player.PlayRange(501, 1501, c.fromMs);
        ASSERT_TRUE(gui.RunUntil([&stopped] { return stopped; }, 10s));

        const Signal played = capture.finish();
        const SoundSpan sound = findSound(played, 0);
        const EdgeLevels edges = edgeLevels(played, sound.begin, sound.end);
        // With ramps both edges stay under 0.1; without, both exceed 0.7.
        if (c.quiet) {
            EXPECT_LT(edges.first, 0.1);
            EXPECT_LT(edges.last, 0.1);
        } else {
            EXPECT_GT(edges.first, 0.7);
            EXPECT_GT(edges.last, 0.7);
        }
    }
}

// Without playing: positions truncate, lengths round half to even.
TEST(PlayerTimes, PositionsTruncateAndLengthsRoundHalfToEven)
{
    // No sound device: streams open and convert, but nothing plays.
    engine::init(engine::NoSoundDevice, 44100);
    TempDir dir;
    TTaskQueue gui;
    struct Case {
        int rate;
        std::size_t frames;
        std::uint32_t lengthMs;
    };
    // Lengths round half to even: 1234.5 goes down to 1234, 1235.5 up to 1236, and 1234.9 to the
    // nearest, 1235.
    for (const Case& c : { Case { 8000, 9876, 1234 }, // 1234.5 ms
             Case { 8000, 9884, 1236 }, // 1235.5 ms
             Case { 10000, 12349, 1235 }, // 1234.9 ms
             Case { 44100, 44100, 1000 } }) {
        writeWav(dir.file("a.wav"), sine(440, static_cast<double>(c.frames) / c.rate, c.rate, 1));
        const TPlayer player(dir.file("a.wav"), gui.Poster());
        // Mono 16-bit: two bytes per frame.
        EXPECT_EQ(player.LengthBytes(), 2 * c.frames);
        EXPECT_EQ(player.LengthMs(), c.lengthMs) << c.rate << " Hz, " << c.frames << " frames";
    }

    writeWav(dir.file("b.wav"), sine(440, 2.0, 10000, 1));
    TPlayer player(dir.file("b.wav"), gui.Poster());
    // Byte 24698 is frame 12349 at 10000 Hz, 1234.9 ms, which PositionMs truncates to 1234.
    ASSERT_TRUE(engine::channelSetPosition(player.Stream(), 2 * 12349));
    EXPECT_EQ(player.PositionMs(), 1234u) << "1234.9 ms";
    // Seeking moves the position without starting playback.
    player.SeekMs(1500);
    EXPECT_EQ(player.PositionMs(), 1500u);
    EXPECT_FALSE(player.Playing());
}

} // namespace
