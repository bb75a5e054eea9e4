/*
 * Checks PeakingEq and VolumeEffect through the Effect interface: zvtest signals are run through
 * process in blocks and their levels are measured in dB. The table test sets one band and compares
 * the measured gain at a probe frequency with the expected boost or cut. The other tests cover
 * bands addressed by index, every channel count, zero-gain bands, bands at or above Nyquist, bands
 * changed while running, and a rate change between calls. The filters keep state from one process
 * call to the next, so the order of setBand and process calls within each test matters.
 */
#include "engine/effects/peaking_eq.h"
#include "engine/effects/volume_effect.h"

#include "support/signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using zv::engine::Effect;
using zv::engine::EqBand;
using zv::engine::PeakingEq;
using zv::engine::VolumeEffect;

// Runs the signal through the effect in blocks of the size the cut job uses.
void run(Effect& effect, zvtest::Signal& signal, std::size_t blockFrames = 500)
{
    const auto ch = static_cast<std::size_t>(signal.channels);
    // When the frame count is not a multiple of blockFrames, the last block is shorter.
    for (std::size_t at = 0; at < signal.frames(); at += blockFrames) {
        const std::size_t n = std::min(blockFrames, signal.frames() - at);
        effect.process(signal.samples.data() + at * ch, n, signal.channels, signal.rate);
    }
}

// Level change in dB of a steady tone, measured after the filter has settled.
double gainAt(Effect& effect, double hz, int rate = 44100)
{
    // One second of tone at amplitude 0.1 on two channels. Only the second half is compared, so
    // the filter's start-up transient is left out; the effect's state carries over if gainAt is
    // called again on the same effect.
    zvtest::Signal tone = zvtest::sine(hz, 1.0, rate, 2, 0.1);
    const double before = zvtest::rmsDb(tone.mono(0.5, 1.0));
    run(effect, tone);
    return zvtest::rmsDb(tone.mono(0.5, 1.0)) - before;
}

bool allFinite(const zvtest::Signal& s, float limit)
{
    // Catches a filter that has become unstable: every sample must be finite and within plus or
    // minus limit.
    return std::all_of(s.samples.begin(), s.samples.end(),
        [limit](float v) { return std::isfinite(v) && std::abs(v) <= limit; });
}

// EqBand is brace-initialised as index, centre Hz, bandwidth in octaves and gain in dB.
struct ResponseCase {
    EqBand band;
    double probeHz;
    double expectedDb;
    double toleranceDb;
};

class PeakingEqResponse : public testing::TestWithParam<ResponseCase> { };

TEST_P(PeakingEqResponse, MeasuredGainMatchesBand)
{
    const ResponseCase& c = GetParam();
    PeakingEq eq;
    eq.setBand(c.band);
    EXPECT_NEAR(gainAt(eq, c.probeHz), c.expectedDb, c.toleranceDb)
        << c.band.centreHz << " Hz, " << c.band.bandwidthOctaves << " oct, " << c.band.gainDb
        << " dB, probed at " << c.probeHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Bands, PeakingEqResponse,
    testing::Values(ResponseCase { { 0, 1000, 1.0f, 12 }, 1000, 12, 0.5 },
        ResponseCase { { 0, 1000, 1.0f, 12 }, 100, 0, 1 },
        ResponseCase { { 0, 1000, 1.0f, 12 }, 10000, 0, 1 },
        ResponseCase { { 0, 1000, 1.0f, -12 }, 1000, -12, 0.5 },
        ResponseCase { { 0, 70, 2.5f, 6 }, 70, 6, 0.5 }, ResponseCase { { 0, 70, 2.5f, 6 }, 5000, 0, 1 },
        ResponseCase { { 0, 6000, 1.0f, -9 }, 6000, -9, 0.5 },
        ResponseCase { { 0, 16000, 0.2f, 10 }, 16000, 10, 0.5 },
        // The band's edges, half an octave either side, carry half its gain.
        ResponseCase { { 0, 1000, 1.0f, 12 }, 1414.2, 6, 0.5 },
        ResponseCase { { 0, 1000, 1.0f, 12 }, 707.1, 6, 0.5 }));

TEST(PeakingEq, BandsCombineAndIndexesAddressThem)
{
    PeakingEq eq;
    eq.setBand({ 4, 1000, 1.0f, 6 });
    eq.setBand({ 0, 70, 2.5f, -6 });
    // Setting the same index again replaces the band, so band 4 ends at 12 dB, not 6 + 12 = 18.
    eq.setBand({ 4, 1000, 1.0f, 12 }); // replaces band 4

    EqBand read { 4 };
    ASSERT_TRUE(eq.getBand(read));
    EXPECT_EQ(read.centreHz, 1000.0f);
    EXPECT_EQ(read.gainDb, 12.0f);
    // Index 7 was never set, so getBand reports false.
    EqBand missing { 7 };
    EXPECT_FALSE(eq.getBand(missing));

    EXPECT_NEAR(gainAt(eq, 1000), 12, 0.5);
    // At 50 Hz only band 0, at -6 dB around 70 Hz, has an effect.
    EXPECT_NEAR(gainAt(eq, 50), -6, 1);
}

// Channels are filtered in pairs plus a single one left over.
TEST(PeakingEq, EveryChannelIsFiltered)
{
    // One, two and three channels cover a lone channel, a pair, and a pair plus one left over.
    for (const int channels : { 1, 2, 3 }) {
        PeakingEq eq;
        eq.setBand({ 0, 1000, 1.0f, 12 });
        zvtest::Signal s = zvtest::sine(1000, 1.0, 44100, channels, 0.1);
        const zvtest::Signal original = s;
        run(eq, s);
        for (int c = 0; c < channels; ++c) {
            double in = 0, out = 0;
            // Signal energy per channel over the second half; 10 log10 of the out/in energy ratio
            // is the gain in dB.
            for (std::size_t i = s.frames() / 2; i < s.frames(); ++i) {
                const std::size_t k = i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
                in += original.samples[k] * original.samples[k];
                out += s.samples[k] * s.samples[k];
            }
            EXPECT_NEAR(10 * std::log10(out / in), 12, 0.5) << "channel " << c << " of " << channels;
        }
    }
}

TEST(PeakingEq, ZeroGainBandsLeaveTheSoundUntouched)
{
    PeakingEq eq;
    // Ten bands, all at 0 dB. The comparison below is exact, so any change to even one bit of one
    // sample fails it.
    for (int i = 0; i < 10; ++i)
        eq.setBand({ i, 100.0f * (i + 1), 1.0f, 0 });
    zvtest::Signal s = zvtest::sine(440, 0.2);
    const auto original = s.samples;
    run(eq, s);
    EXPECT_EQ(s.samples, original);
}

// The program's ten bands at full boost on files whose Nyquist is below the
// top bands: those must pass through, the rest must stay stable.
TEST(PeakingEq, BandsAtOrAboveNyquistAreHarmless)
{
    // At 8000 Hz, Nyquist is 4000 Hz, so every band from 6000 Hz up lies above it. At 22050 Hz the
    // 12000, 14000 and 16000 bands are above Nyquist, and at 32000 Hz the 16000 Hz band sits
    // exactly on it.
    const EqBand table[] = { { 0, 70, 2.5f, 12 }, { 1, 180, 1.5f, 12 }, { 2, 320, 1.0f, 12 },
        { 3, 600, 1.0f, 12 }, { 4, 1000, 1.0f, 12 }, { 5, 3000, 1.0f, 12 }, { 6, 6000, 1.0f, 12 },
        { 7, 12000, 0.8f, 12 }, { 8, 14000, 0.3f, 12 }, { 9, 16000, 0.2f, 12 } };
    for (const int rate : { 8000, 22050, 32000, 44100 }) {
        PeakingEq eq;
        for (const EqBand& band : table)
            eq.setBand(band);
        // A tone at 0.45 of the rate lies close to Nyquist, and the product of two sines adds
        // energy at other frequencies. The limit of 8.0 leaves room for stacked boosts but fails a
        // filter that diverges.
        zvtest::Signal noise = zvtest::sine(rate * 0.45, 1.0, rate, 2, 0.05);
        for (std::size_t i = 0; i < noise.samples.size(); ++i)
            noise.samples[i] += 0.05f * static_cast<float>(std::sin(i * 0.7) * std::sin(i * 0.013));
        run(eq, noise);
        EXPECT_TRUE(allFinite(noise, 8.0f)) << "at " << rate << " Hz";
    }

    // At 22050 Hz, Nyquist is 11025 Hz, so both bands lie above it and the samples must come out
    // unchanged.
    PeakingEq above;
    above.setBand({ 0, 12000, 0.8f, 12 });
    above.setBand({ 1, 16000, 0.2f, 12 });
    zvtest::Signal s = zvtest::sine(1000, 0.2, 22050);
    const auto original = s.samples;
    run(above, s);
    EXPECT_EQ(s.samples, original);

    // Just below Nyquist a wide band puts its poles on the unit circle; such
    // a filter would keep whatever offset a live change leaves forever.
    PeakingEq edge;
    edge.setBand({ 0, 1000, 1.0f, 12 });
    zvtest::Signal t = zvtest::sine(3000, 0.5, 22050, 2, 0.5);
    run(edge, t);
    // 11000 Hz is just below the 11025 Hz Nyquist. The tone has already filled the filter's state,
    // so the silence that follows must decay below -100 dB by its second half.
    edge.setBand({ 0, 11000, 0.8f, 12 });
    zvtest::Signal silence { 22050, 2, std::vector<float>(22050 * 2, 0.0f) };
    run(edge, silence);
    EXPECT_LT(zvtest::rmsDb(silence.mono(0.5, 1.0)), -100);
}

// Switching a 0 dB band on in mid-stream must be no worse than changing the
// gain of a band that was running all along.
TEST(PeakingEq, ABandSwitchedOnMidStreamStartsFromTheSignalsHistory)
{
    // Both filters get the same tone. One starts at 0 dB and the other at 0.001 dB, then both jump
    // to 12 dB halfway through, and every later sample must agree within 0.001.
    zvtest::Signal passing = zvtest::sine(1000, 1.0, 44100, 1, 0.5);
    zvtest::Signal running = passing;
    const std::size_t half = passing.frames() / 2;
    PeakingEq off, on;
    off.setBand({ 0, 1000, 1.0f, 0 });
    on.setBand({ 0, 1000, 1.0f, 0.001f });
    off.process(passing.samples.data(), half, 1, 44100);
    on.process(running.samples.data(), half, 1, 44100);
    off.setBand({ 0, 1000, 1.0f, 12 });
    on.setBand({ 0, 1000, 1.0f, 12 });
    off.process(passing.samples.data() + half, half, 1, 44100);
    on.process(running.samples.data() + half, half, 1, 44100);
    double worst = 0;
    for (std::size_t i = half; i < passing.frames(); ++i)
        worst = std::max(worst, static_cast<double>(std::abs(passing.samples[i] - running.samples[i])));
    EXPECT_LT(worst, 0.001);
}

TEST(PeakingEq, LiveChangesStayStableAndSettleOnTheLastSetting)
{
    PeakingEq eq;
    zvtest::Signal s = zvtest::sine(1000, 2.0, 44100, 2, 0.1);
    const auto ch = static_cast<std::size_t>(s.channels);
    const std::size_t block = 500;
    // During the first second each 500-frame block gets a new centre and a gain that alternates
    // between +12 and -12 dB. After that, 1000 Hz at +12 dB holds.
    for (std::size_t at = 0, n = 0; at < s.frames(); at += block, ++n) {
        // A sweep through gains and centres, as a user dragging sliders.
        if (at < s.frames() / 2)
            eq.setBand({ 0, 500.0f + 100.0f * static_cast<float>(n % 10), 1.0f, n % 2 ? 12.0f : -12.0f });
        else
            eq.setBand({ 0, 1000, 1.0f, 12 });
        eq.process(s.samples.data() + at * ch, std::min(block, s.frames() - at), s.channels, s.rate);
    }
    EXPECT_TRUE(allFinite(s, 0.5f)); // +12 dB of 0.1 is 0.4
    // The last half second is measured against the same tone unfiltered, so the result is the gain
    // of the last setting.
    EXPECT_NEAR(
        zvtest::rmsDb(s.mono(1.5, 2.0)) - zvtest::rmsDb(zvtest::sine(1000, 1.0, 44100, 2, 0.1).mono(0, 1)),
        12, 0.5);
}

TEST(PeakingEq, ARateChangeRedesignsTheBands)
{
    PeakingEq eq;
    eq.setBand({ 0, 1000, 1.0f, 12 });
    EXPECT_NEAR(gainAt(eq, 1000, 44100), 12, 0.5);
    // The same eq now runs at 8000 Hz. Getting 12 dB again at 1000 Hz shows that the band follows
    // the rate passed to process.
    EXPECT_NEAR(gainAt(eq, 1000, 8000), 12, 0.5);
}

TEST(VolumeEffect, LevelIsALinearFactor)
{
    VolumeEffect volume;
    zvtest::Signal s = zvtest::sine(440, 0.2);
    const auto original = s.samples;
    // The default level must leave every sample exactly unchanged.
    run(volume, s);
    EXPECT_EQ(s.samples, original);

    // 20 log10(1.778279) is 5 dB, so setLevel takes a linear factor rather than decibels.
    volume.setLevel(1.778279f);
    EXPECT_NEAR(gainAt(volume, 440), 5, 0.01);
}

} // namespace
