#include "effects/loudness_scan.h"

#include "engine/engine.h"
#include "support/ffmpeg_loudness.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

using namespace zvtest;

namespace {

// The shown loudness may differ from an independent meter's by this much.
constexpr double MeterToleranceLu = 0.3;

Signal Joined(const std::vector<Signal>& parts)
{
    Signal joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        joined.samples.insert(joined.samples.end(), parts[i].samples.begin(), parts[i].samples.end());
    return joined;
}

// Stereo 1 kHz at the given level in dBFS (its peak), as EBU Tech 3341's
// cases give it.
Signal Tone(double dbfs, double seconds)
{
    return sine(1000, seconds, 48000, 2, std::pow(10.0, dbfs / 20.0));
}

// Pink noise (Paul Kellet's filter over white noise) at about the given
// peak, the same in both channels of a stereo file.
Signal PinkNoise(double seconds, double amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    Signal s { 44100, 2, {} };
    const auto frames = static_cast<std::size_t>(seconds * s.rate);
    double b0 = 0, b1 = 0, b2 = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double w = white(random);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        const auto v
            = static_cast<float>(std::clamp((b0 + b1 + b2 + w * 0.1848) * 0.2 * amplitude, -1.0, 1.0));
        s.samples.push_back(v);
        s.samples.push_back(v);
    }
    return s;
}

// A quarter of the rate at 45 degrees: every sample sits at 0.707 of the
// peak, which lies between them.
Signal InterSamplePeak(double amplitude, double seconds)
{
    Signal s { 48000, 2, {} };
    const auto frames = static_cast<std::size_t>(seconds * s.rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(
            amplitude * std::sin(std::numbers::pi / 2 * static_cast<double>(i) + std::numbers::pi / 4));
        s.samples.push_back(v);
        s.samples.push_back(v);
    }
    return s;
}

class LoudnessScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::engine::shutdown();
        ASSERT_TRUE(zv::engine::init(zv::engine::NoSoundDevice, 44100));
    }

    std::string Write(const std::string& name, const Signal& signal)
    {
        writeWav(dir.file(name), signal);
        return dir.file(name);
    }

    TempDir dir;
};

struct MeterCase {
    const char* name;
    Signal signal;
    double expectedLufs; // where the standard's reference gives it, else NAN
};

TEST_F(LoudnessScanTest, TheWholeFileMatchesFfmpegAndTheReferenceAndTheBlocksMatchTheLibrary)
{
    const std::vector<MeterCase> cases = {
        { "tone_-23", Tone(-23, 5), -23.0 },
        { "tone_-33", Tone(-33, 5), -33.0 },
        // Tech 3341 cases 3 and 5, shortened to a few seconds: the blocks
        // across the steps then weigh enough to move the result off the
        // reference's -23 by a few tenths, so only ffmpeg is the yardstick.
        { "quiet_loud_quiet", Joined({ Tone(-36, 1), Tone(-23, 4), Tone(-36, 1) }), NAN },
        { "steps_-26_-20_-26", Joined({ Tone(-26, 2), Tone(-20, 2.01), Tone(-26, 2) }), NAN },
        { "pink_noise", PinkNoise(4, 0.5, 1), NAN },
        { "loud_quiet_alternation",
            Joined({ PinkNoise(0.5, 0.8, 2), PinkNoise(0.5, 0.05, 3), PinkNoise(0.5, 0.8, 4),
                PinkNoise(0.5, 0.05, 5), PinkNoise(0.5, 0.8, 6), PinkNoise(0.5, 0.05, 7) }),
            NAN },
        { "inter_sample_peak", InterSamplePeak(0.5, 3), NAN },
    };
    for (const MeterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(std::string(c.name) + ".wav", c.signal);
        const std::optional<TLoudnessScan> scan = ScanLoudness(path, 0, std::nullopt);
        ASSERT_TRUE(scan);
        const TLoudness whole = scan->Blocks.Whole();
        ASSERT_TRUE(whole.Lufs && whole.TruePeakDb && scan->LibraryLufs);
        const FfmpegLoudness ffmpeg = measureWithFfmpeg(path);
        EXPECT_NEAR(*whole.Lufs, ffmpeg.lufs, MeterToleranceLu);
        // ffmpeg's own interpolation reads a quarter of the rate 0.6 dB
        // high; the true value is checked on its own below.
        if (std::string(c.name) != "inter_sample_peak")
            EXPECT_NEAR(*whole.TruePeakDb, ffmpeg.truePeakDb, MeterToleranceLu);
        EXPECT_NEAR(*whole.Lufs, *scan->LibraryLufs, 0.01) << "the blocks' gated sum";
        if (!std::isnan(c.expectedLufs))
            EXPECT_NEAR(*whole.Lufs, c.expectedLufs, 0.1);
    }
}

TEST_F(LoudnessScanTest, TheInterSamplePeakIsFoundBetweenTheSamples)
{
    const std::optional<TLoudnessScan> scan = ScanLoudness(Write("isp.wav", InterSamplePeak(0.5, 1)), 0, {});
    ASSERT_TRUE(scan);
    // The samples peak at -9 dBFS, the wave at -6.
    EXPECT_NEAR(*scan->Blocks.Whole().TruePeakDb, 20 * std::log10(0.5), 0.3);
}

TEST_F(LoudnessScanTest, ASegmentFromTheBlocksMatchesFfmpegOnThatSegmentAndAScanOfItAlone)
{
    // Loud pink noise, a quiet tone, loud again: segments across the edges,
    // and the quiet tone alone, which begins and ends a 100 ms step away from
    // the loud parts (the peaks are kept per step).
    const std::string path = Write(
        "mixed.wav", Joined({ PinkNoise(2, 0.7, 8), sine(440, 2, 44100, 2, 0.05), PinkNoise(2, 0.3, 9) }));
    const std::optional<TLoudnessScan> file = ScanLoudness(path, 0, std::nullopt);
    ASSERT_TRUE(file);
    struct Segment {
        std::uint32_t startMs, endMs;
    };
    for (const Segment s : { Segment { 0, 2000 }, Segment { 1500, 2700 }, Segment { 2100, 3900 },
             Segment { 1000, 5000 }, Segment { 3300, 6000 } }) {
        SCOPED_TRACE(std::to_string(s.startMs) + ".." + std::to_string(s.endMs));
        const TLoudness fromBlocks = file->Blocks.Measure(s.startMs, s.endMs);
        const FfmpegLoudness ffmpeg = measureWithFfmpeg(path, s.startMs / 1000.0, s.endMs / 1000.0);
        ASSERT_TRUE(fromBlocks.Lufs && fromBlocks.TruePeakDb);
        EXPECT_NEAR(*fromBlocks.Lufs, ffmpeg.lufs, MeterToleranceLu);
        EXPECT_NEAR(*fromBlocks.TruePeakDb, ffmpeg.truePeakDb, MeterToleranceLu);
        const std::optional<TLoudnessScan> alone = ScanLoudness(path, s.startMs, s.endMs);
        ASSERT_TRUE(alone);
        EXPECT_NEAR(*alone->Blocks.Whole().Lufs, ffmpeg.lufs, MeterToleranceLu);
    }
}

TEST_F(LoudnessScanTest, SilenceAndAPartShorterThanABlockHaveNoLoudness)
{
    const std::optional<TLoudnessScan> scan
        = ScanLoudness(Write("silence.wav", sine(440, 2, 44100, 2, 0.0)), 0, {});
    ASSERT_TRUE(scan);
    EXPECT_FALSE(scan->Blocks.Whole().Lufs);
    EXPECT_FALSE(scan->Blocks.Whole().TruePeakDb);
    const std::optional<TLoudnessScan> tone = ScanLoudness(Write("tone.wav", Tone(-20, 2)), 0, {});
    ASSERT_TRUE(tone);
    EXPECT_FALSE(tone->Blocks.Measure(500, 850).Lufs);
    EXPECT_TRUE(tone->Blocks.Measure(500, 850).TruePeakDb);
    EXPECT_FALSE(ScanLoudness(dir.file("missing.wav"), 0, {}));
}

} // namespace
