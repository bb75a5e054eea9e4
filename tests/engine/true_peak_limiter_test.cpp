/*
 * Tests the Limiter effect in the engine's decode path. A WAV is decoded through an optional
 * Volume gain and an optional limiter in 1000-sample blocks, and the outputs are compared. For a
 * loud song raised by 12 dB, the true peak is measured with ffmpeg, with and without the limiter.
 * Elsewhere, where the limiter has nothing to do, it must leave the gain and the sample positions
 * as they were, frame for frame. Chain selects the effects, and Slice and RmsDb measure parts of a
 * decoded result.
 */
#include "engine/engine.h"

#include "support/ffmpeg_loudness.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

using namespace zvtest;
namespace ze = zv::engine;

namespace {

// The cut job's order: gain first, the limiter after everything.
struct Chain {
    // Gain in decibels; when empty, no Volume effect is added.
    std::optional<float> gainDb;
    bool limiter = false;
};

class TruePeakLimiterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ze::shutdown();
        ASSERT_TRUE(ze::init(ze::NoSoundDevice, 44100));
    }

    std::string Write(const std::string& name, const Signal& signal)
    {
        writeWav(dir.file(name), signal);
        return dir.file(name);
    }

    // The file decoded through the chain in the cut job's blocks, from
    // fromFrame on.
    static Signal Decode(const std::string& path, Chain chain, std::uint64_t fromFrame = 0)
    {
        const ze::Handle stream = ze::streamCreateFile(path, ze::StreamDecode | ze::StreamPrescan);
        EXPECT_NE(stream, 0u);
        ze::ChannelInfo info;
        ze::channelGetInfo(stream, info);
        if (chain.gainDb) {
            const ze::Handle volume = ze::channelSetFx(stream, ze::EffectType::Volume, 1);
            // Converts decibels to a linear factor: 12 dB gives 10^(12/20), about 3.98.
            ze::fxSetVolume(volume, static_cast<float>(std::pow(10.0, *chain.gainDb / 20.0)));
        }
        if (chain.limiter)
            EXPECT_NE(ze::channelSetFx(stream, ze::EffectType::Limiter, -1), 0u);
        if (fromFrame > 0)
            EXPECT_TRUE(
                ze::channelSetPosition(stream, fromFrame * 2 * static_cast<std::uint64_t>(info.channels)));
        Signal out { info.rate, info.channels, {} };
        std::vector<std::int16_t> block(1000);
        for (;;) {
            // 2000 bytes fill the 1000-sample block. Both 0 and a negative result end the read.
            const std::int64_t got = ze::channelGetData(stream, block.data(), 2000);
            if (got <= 0)
                break;
            for (std::int64_t i = 0; i < got / 2; ++i)
                out.samples.push_back(block[static_cast<std::size_t>(i)] / 32768.0f);
        }
        ze::streamFree(stream);
        return out;
    }

    TempDir dir;
};

Signal Slice(const Signal& s, double from, double to)
{
    const auto ch = static_cast<std::size_t>(s.channels);
    // Seconds are truncated to whole frames, then multiplied by the channel count to give sample
    // indexes.
    const auto a = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(from * s.rate) * ch);
    const auto b = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(to * s.rate) * ch);
    return { s.rate, s.channels, { s.samples.begin() + a, s.samples.begin() + b } };
}

double RmsDb(const Signal& s)
{
    double sum = 0;
    for (const float v : s.samples)
        sum += static_cast<double>(v) * v;
    // The mean square over every sample of every channel, expressed in decibels.
    return 10 * std::log10(sum / static_cast<double>(s.samples.size()));
}

TEST_F(TruePeakLimiterTest, ALoudSongRaisedTwelveDecibelsStaysUnderTheCeiling)
{
    const std::string source = Write("loud.wav", LoudSong(3, 0.9));
    const Signal limited = Decode(source, { 12.0f, true });
    const Signal clipped = Decode(source, { 12.0f, false });
    EXPECT_EQ(limited.frames(), clipped.frames()) << "every frame, the last ones too";
    writeWav(dir.file("limited.wav"), limited);
    writeWav(dir.file("clipped.wav"), clipped);
    // With the limiter, the true peak stays at or below -1 dB. With the same gain and no limiter,
    // it goes over 0 dB.
    EXPECT_LE(measureWithFfmpeg(dir.file("limited.wav")).truePeakDb, -1.0);
    EXPECT_GT(measureWithFfmpeg(dir.file("clipped.wav")).truePeakDb, 0.0);
}

TEST_F(TruePeakLimiterTest, QuietPassagesKeepTheirGainAndTheTimeLineHolds)
{
    // Quiet, loud, quiet again: the gain holds exactly before the look-ahead
    // reaches the loud part, and is back once the release is over.
    Signal song = LoudSong(1, 0.05);
    // The song is 1 s at 0.05, 1 s at 0.9, and 1.5 s at 0.05, which makes 3.5 s in total.
    const Signal loud = LoudSong(1, 0.9);
    song.samples.insert(song.samples.end(), loud.samples.begin(), loud.samples.end());
    const Signal quiet = LoudSong(1.5, 0.05);
    song.samples.insert(song.samples.end(), quiet.samples.begin(), quiet.samples.end());
    const std::string source = Write("steps.wav", song);

    const Signal gainOnly = Decode(source, { 12.0f, false });
    const Signal limited = Decode(source, { 12.0f, true });
    ASSERT_EQ(limited.frames(), gainOnly.frames());
    // Up to 0.99 s, before the loud part begins at 1.0 s, the limited output must equal the
    // gain-only output sample for sample.
    EXPECT_EQ(Slice(limited, 0, 0.99).samples, Slice(gainOnly, 0, 0.99).samples);
    EXPECT_NEAR(RmsDb(Slice(limited, 2.8, 3.5)), RmsDb(Slice(gainOnly, 2.8, 3.5)), 0.1);
    // Inside the loud part, the limiter must take off more than 3 dB.
    EXPECT_LT(RmsDb(Slice(limited, 1.2, 1.9)), RmsDb(Slice(gainOnly, 1.2, 1.9)) - 3);

    // A limiter with nothing to limit leaves every frame where it was, from
    // the start and after a seek.
    const std::string soft = Write("soft.wav", LoudSong(1, 0.3));
    // A 0.3 signal with no gain never reaches the ceiling, so adding the limiter alone must change
    // nothing, whether reading from the start or from frame 12345.
    EXPECT_EQ(Decode(soft, { std::nullopt, true }).samples, Decode(soft, {}).samples);
    EXPECT_EQ(Decode(soft, { std::nullopt, true }, 12345).samples, Decode(soft, {}, 12345).samples);
}

} // namespace
