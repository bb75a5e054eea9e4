/*
 * Tests TWaveformSpanPeaks, which answers a request for a kind and a span of frames with low and
 * high peak arrays, delivered through a callback posted to the GUI queue. SetUp writes a
 * one-second stereo tone with a click. It then decodes the file with the engine to build the
 * expected mono down-mix in 16-bit units. Get makes a fresh object for each request and runs the
 * queue until the callback fires. Each test compares the returned arrays with that down-mix.
 */
#include "cutter/waveform_span_peaks.h"

#include "base/task_queue.h"
#include "engine/engine.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>

using namespace zvtest;
using namespace std::chrono_literals;

namespace {

using TKind = TWaveformSpanPeaks::TKind;
using TSpan = TWaveformSpanPeaks::TSpan;

// One second of a stereo tone (440 Hz left, 660 Hz right) with a click, a
// single loud frame, at frame ClickFrame.
constexpr std::int64_t ClickFrame = 11025;

class WaveformSpanPeaksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::engine::shutdown();
        ASSERT_TRUE(zv::engine::init(zv::engine::NoSoundDevice, 44100));
        Signal tone = sine(440, 1, 44100, 2, 0.4);
        const Signal right = sine(660, 1, 44100, 1, 0.3);
        // Each odd, right-channel slot of the stereo tone gets the 660 Hz signal's sample, so the
        // two channels differ.
        for (std::size_t i = 0; i < tone.frames(); ++i)
            tone.samples[2 * i + 1] = right.samples[i];
        // With both channels at 0.99, the click's mono value is about 0.99 * 32768 = 32440, above
        // the 32000 the tests look for.
        tone.samples[2 * ClickFrame] = tone.samples[2 * ClickFrame + 1] = 0.99f;
        writeWav(dir.file("click.wav"), tone);
        // The mono down-mix as the file holds it: the channels' mean.
        const Signal decoded = decodeWithEngine(dir.file("click.wav"));
        for (std::size_t i = 0; i < decoded.frames(); ++i) {
            const auto left = static_cast<int>(std::lround(decoded.samples[2 * i] * 32768));
            const auto right = static_cast<int>(std::lround(decoded.samples[2 * i + 1] * 32768));
            // Integer division truncates toward zero, so for example left 3 and right -2 give 0.
            mono.push_back(static_cast<std::int16_t>((left + right) / 2));
        }
    }

    TWaveformSpanPeaks::TPeaks Get(TKind kind, TSpan span)
    {
        std::optional<TWaveformSpanPeaks::TPeaks> got;
        TWaveformSpanPeaks peaks(
            dir.file("click.wav"), gui.Poster(), [&](const TWaveformSpanPeaks::TPeaks& p) { got = p; });
        peaks.Request(kind, span);
        EXPECT_TRUE(gui.RunUntil([&] { return got.has_value(); }, 10s));
        // On a timeout value_or returns an empty TPeaks, so the caller's size and content checks
        // fail instead of an exception escaping.
        return got.value_or(TWaveformSpanPeaks::TPeaks {});
    }

    TempDir dir;
    TTaskQueue gui;
    std::vector<std::int16_t> mono;
};

TEST_F(WaveformSpanPeaksTest, AtOneFrameABucketThePeaksAreTheMonoSamples)
{
    // The fields are first frame, frame count and bucket count. 400 frames in 400 buckets gives
    // one frame a bucket, and the click lands at index 150.
    const TSpan span { ClickFrame - 150, 400, 400 };
    const TWaveformSpanPeaks::TPeaks peaks = Get(TKind::Picture, span);
    EXPECT_EQ(peaks.span, span);
    EXPECT_EQ(peaks.kind, TKind::Picture);
    const std::vector<std::int16_t> expected(
        mono.begin() + span.firstFrame, mono.begin() + span.firstFrame + 400);
    EXPECT_EQ(peaks.low, expected);
    EXPECT_EQ(peaks.high, expected);
    EXPECT_GT(peaks.high[150], 32000) << "the click";
}

TEST_F(WaveformSpanPeaksTest, ABucketHoldsTheLowestAndHighestOfItsFrames)
{
    // 44100 frames in 400 buckets: 110 or 111 frames each.
    const TSpan span { 0, 44100, 400 };
    const TWaveformSpanPeaks::TPeaks peaks = Get(TKind::Samples, span);
    ASSERT_EQ(peaks.low.size(), 400u);
    EXPECT_EQ(peaks.kind, TKind::Samples);
    for (std::size_t i = 0; i < 400; ++i) {
        // Bucket i spans frames 44100*i/400 up to 44100*(i+1)/400 in integer division. For example
        // bucket 1 is frames 110 to 220 (110 frames) and bucket 3 is 330 to 441 (111 frames).
        const auto from = mono.begin() + static_cast<std::ptrdiff_t>(44100 * i / 400);
        const auto to = mono.begin() + static_cast<std::ptrdiff_t>(44100 * (i + 1) / 400);
        ASSERT_EQ(peaks.low[i], *std::min_element(from, to)) << "bucket " << i;
        ASSERT_EQ(peaks.high[i], *std::max_element(from, to)) << "bucket " << i;
    }
    // 11025 * 400 / 44100 = 100, the bucket holding the click.
    EXPECT_GT(peaks.high[ClickFrame * 400 / 44100], 32000);
}

TEST_F(WaveformSpanPeaksTest, BeyondTheEndTheBucketsHoldNothing)
{
    // Half in the file, half beyond it.
    const TWaveformSpanPeaks::TPeaks peaks = Get(TKind::Picture, { 44000, 200, 200 });
    ASSERT_EQ(peaks.high.size(), 200u);
    // Bucket 50 is frame 44050, still inside the 44100-frame file. Bucket 150 is frame 44150, past
    // the end, so it reads as 0.
    EXPECT_EQ(peaks.high[50], mono[44050]);
    EXPECT_EQ(peaks.high[150], 0);
    // A span that starts wholly past the end still yields its full 20 buckets, all zero.
    EXPECT_EQ(Get(TKind::Picture, { 100000, 200, 20 }).high, std::vector<std::int16_t>(20, 0));
}

} // namespace
