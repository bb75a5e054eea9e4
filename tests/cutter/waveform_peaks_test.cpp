/*
 * Tests TWaveformPeaks, which turns a whole audio file into peak buckets on a computing thread and
 * hands the result back through a posting callback that a TTaskQueue drains on this thread. Each
 * test writes a WAV into a temporary directory and builds the object with a poster and a per-piece
 * notice callback. It then runs or polls until Complete() or Failed(). The checks cover bucket
 * count and levels, failure on a missing file, and that destroying the object mid-way stops the
 * work and drops queued notices.
 */
#include "cutter/waveform_peaks.h"

#include "base/task_queue.h"
#include "engine/engine.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

using namespace zvtest;
using namespace std::chrono_literals;

namespace {

class WaveformPeaksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shutting down first means each test's init starts a fresh engine, whatever an earlier
        // test left behind.
        zv::engine::shutdown();
        ASSERT_TRUE(zv::engine::init(zv::engine::NoSoundDevice, 44100));
    }

    // A loud tone, then a quiet one, each of the given length (8 kHz mono).
    std::string LoudThenQuiet(const std::string& name, double secondsEach)
    {
        Signal s = sine(440, secondsEach, 8000, 1, 0.8);
        const Signal quiet = sine(440, secondsEach, 8000, 1, 0.1);
        // The appended quiet samples put the change from 0.8 to 0.1 amplitude exactly at the
        // file's midpoint, which the first test uses to split the buckets in half.
        s.samples.insert(s.samples.end(), quiet.samples.begin(), quiet.samples.end());
        writeWav(dir.file(name), s);
        return dir.file(name);
    }

    TempDir dir;
    TTaskQueue gui;
};

TEST_F(WaveformPeaksTest, TheBucketsOfALoudThenQuietToneArriveInPiecesAndShowIt)
{
    // This is atomic because the poster runs on the computing thread while the test reads the
    // count here.
    std::atomic<int> posted = 0;
    const PostToGui poster = gui.Poster();
    int pieces = 0;
    TWaveformPeaks peaks(
        LoudThenQuiet("steps.wav", 30),
        [&](std::function<void()> task) {
            ++posted;
            poster(std::move(task));
        },
        [&] { ++pieces; });
    // RunUntil drains the queue on this thread, so posted tasks, and with them the pieces
    // callback, run here.
    ASSERT_TRUE(gui.RunUntil([&] { return peaks.Complete(); }, 10s));
    EXPECT_GT(posted, 1);
    EXPECT_GE(pieces, 1) << "on this thread";
    EXPECT_FALSE(peaks.Failed());

    const std::vector<std::uint16_t> buckets = peaks.Peaks();
    ASSERT_EQ(buckets.size(), TWaveformPeaks::MaxBuckets);
    const std::size_t half = buckets.size() / 2;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        // The two buckets either side of the midpoint may straddle the loud-to-quiet change, so
        // they are skipped.
        if (i + 1 == half || i == half)
            continue;
        // Peaks are in 16-bit units, so loud buckets should be near 0.8 * 32768 = 26214 and quiet
        // ones near 3277, each within 10%.
        const double expected = (i < half ? 0.8 : 0.1) * 32768;
        ASSERT_NEAR(buckets[i], expected, expected * 0.1) << "bucket " << i;
    }
}

TEST_F(WaveformPeaksTest, AShortFileHasABucketPerSampleFrameAndAMissingOneNothingToDraw)
{
    writeWav(dir.file("short.wav"), sine(440, 0.01, 8000, 1, 0.5));
    TWaveformPeaks peaks(dir.file("short.wav"), gui.Poster(), {});
    ASSERT_TRUE(gui.RunUntil([&] { return peaks.Complete(); }, 10s));
    EXPECT_EQ(peaks.Peaks().size(), 80u);

    TWaveformPeaks missing(dir.file("missing.wav"), gui.Poster(), {});
    ASSERT_TRUE(waitFor([&] { return missing.Failed(); }));
    EXPECT_TRUE(missing.Peaks().empty());
}

TEST_F(WaveformPeaksTest, GoingAwayMidWayStopsTheComputationAndDropsItsQueuedNotices)
{
    // Counts the pieces the computing thread hands over.
    std::atomic<int> posted = 0;
    const PostToGui poster = gui.Poster();
    const PostToGui counting = [&](std::function<void()> task) {
        ++posted;
        poster(std::move(task));
    };
    int pieces = 0;
    // Half an hour: it cannot be through its 32 pieces by the time it is let go.
    auto peaks
        = std::make_unique<TWaveformPeaks>(LoudThenQuiet("long.wav", 900), counting, [&] { ++pieces; });
    ASSERT_TRUE(waitFor([&] { return posted > 0; }));
    peaks.reset();
    EXPECT_LT(posted, 32);
    gui.RunFor(100ms);
    EXPECT_EQ(pieces, 0);
}

} // namespace
