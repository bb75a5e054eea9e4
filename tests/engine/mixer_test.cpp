/*
 * Tests the engine's mixer through its public calls. Most tests pull a decode mixer dry with
 * pullAll, then compare its left channel, as whole 16-bit numbers, with what the sources' samples,
 * delays, volumes and envelopes should sum to. The MixerTest fixture restarts the engine without a
 * sound device at 44100 Hz before each test and writes every source as a WAV in its temporary
 * directory. PlayingMixerTest hears a playing mixer through a disk capture. MixerThreads changes
 * one playing mixer from a callback and from the test thread at once.
 */
#include "engine/engine.h"

#include "support/command.h"
#include "support/disk_capture.h"
#include "support/short_files.h"
#include "support/signal.h"
#include "support/sounding.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace {

namespace ze = zv::engine;
using namespace std::chrono_literals;
using namespace zvtest;

constexpr int Rate = 44100;
// The engine takes positions, delays and envelope node times in bytes, so a count of frames is
// multiplied by this; 100 frames is 400 bytes.
constexpr std::uint64_t FrameBytes = 4; // of a mixer: 16-bit stereo

// A level held for frames frames, in 16-bit units.
Signal level(std::size_t frames, int value)
{
    // Each value is stored as value / 32768, which leftOf scales back and rounds; 1000 goes in as
    // about 0.0305 and comes out as 1000.
    return Signal { Rate, 2, std::vector<float>(2 * frames, static_cast<float>(value) / 32768.0f) };
}

// Frames [from, to) of a signal.
Signal slice(const Signal& s, std::size_t from, std::size_t to)
{
    const auto ch = static_cast<std::size_t>(s.channels);
    return Signal { s.rate, s.channels,
        std::vector<float>(s.samples.begin() + static_cast<std::ptrdiff_t>(from * ch),
            s.samples.begin() + static_cast<std::ptrdiff_t>(to * ch)) };
}

// Reads the first channel of each frame, scaled back to 16-bit units and rounded to the nearest
// whole number.
std::vector<int> leftOf(const Signal& s)
{
    std::vector<int> left;
    for (std::size_t i = 0; i < s.frames(); ++i)
        left.push_back(
            static_cast<int>(std::lround(s.samples[i * static_cast<std::size_t>(s.channels)] * 32768.0f)));
    return left;
}

// Everything an end-when-empty decode mixer delivers, pulled in the odd
// block size the join uses, as 44100 Hz stereo.
Signal pullAll(ze::Handle mixer)
{
    Signal out { Rate, 2, {} };
    // Room for 5121 samples, 10242 bytes: one byte more than each request, so a request that is
    // not a whole number of samples still fits.
    std::vector<std::int16_t> block(10241 / 2 + 1);
    for (;;) {
        // Pulls until the mixer reports a negative count; the tests then expect lastError to say
        // Ended.
        const std::int64_t got = ze::channelGetData(mixer, block.data(), 10241);
        if (got < 0)
            break;
        // got / 2 whole samples, each divided by 32768 so that leftOf gives back the exact
        // integers the mixer produced.
        for (std::int64_t i = 0; i < got / 2; ++i)
            out.samples.push_back(block[static_cast<std::size_t>(i)] / 32768.0f);
    }
    return out;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shutting down first means state left by the test before, or by MixerThreads' own init,
        // does not carry into this test.
        ze::shutdown();
        ASSERT_TRUE(ze::init(ze::NoSoundDevice, Rate));
    }

    // Writes the signal under name, then opens that file as a decode stream with prescan. Reusing
    // a name overwrites the file written before.
    ze::Handle open(const std::string& name, const Signal& signal)
    {
        writeWav(m_dir.file(name), signal);
        return ze::streamCreateFile(m_dir.file(name), ze::StreamDecode | ze::StreamPrescan);
    }

    TempDir m_dir;
};

TEST_F(MixerTest, EndsExactlyWhereItsLastSourceEndsWithDelaysCounted)
{
    struct Case {
        std::size_t aFrames;
        std::size_t bDelay;
        std::size_t bFrames;
    };
    // B inside A; B after a gap (1000 frames of A, silence from 1000 to 2999, B from 3000 to
    // 3700); and long sources whose lengths are no multiple of pullAll's block.
    for (const Case c : { Case { 1000, 0, 500 }, Case { 1000, 3000, 701 }, Case { 30011, 20000, 12345 } }) {
        SCOPED_TRACE(testing::Message() << "B " << c.bFrames << " frames after " << c.bDelay);
        const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
        ASSERT_NE(mixer, 0u);
        int ends = 0;
        // The mixer's end sync must fire exactly once, even though pulling goes on until the
        // request that fails.
        ze::channelSetSync(mixer, ze::SyncType::End, 0, [&](ze::Handle, ze::Handle) { ++ends; });
        const ze::Handle a = open("a.wav", ramp(c.aFrames));
        const ze::Handle b = open("b.wav", level(c.bFrames, 1000));
        ASSERT_TRUE(ze::mixerAddSource(mixer, a, 0));
        ASSERT_TRUE(ze::mixerAddSource(mixer, b, 0, c.bDelay * FrameBytes));

        const Signal mixed = pullAll(mixer);
        EXPECT_EQ(ze::lastError(), ze::Ended) << "the last request";
        // The mix lasts as long as its latest end; in the second case that is max(1000, 3000 +
        // 701) = 3701 frames.
        const std::size_t frames = std::max(c.aFrames, c.bDelay + c.bFrames);
        std::vector<int> expected(frames, 0);
        // The expected sum takes the ramp's frame i to read i.
        for (std::size_t i = 0; i < c.aFrames; ++i)
            expected[i] += static_cast<int>(i);
        for (std::size_t i = c.bDelay; i < c.bDelay + c.bFrames; ++i)
            expected[i] += 1000;
        EXPECT_EQ(leftOf(mixed), expected);
        // The position stops at the last mixed frame: 3701 frames is 14804 bytes.
        EXPECT_EQ(ze::channelGetPosition(mixer), frames * FrameBytes);
        EXPECT_EQ(ze::channelIsActive(mixer), ze::Activity::Stopped);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(ze::channelGetLength(mixer), ze::NoPosition);
        // a and b were added without MixerAutoFree, so freeing the mixer leaves them to be freed
        // here.
        ASSERT_TRUE(ze::streamFree(mixer));
        ze::streamFree(a);
        ze::streamFree(b);
    }
}

TEST_F(MixerTest, WithoutEndWhenEmptyGoesOnInSilence)
{
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode);
    ASSERT_TRUE(ze::mixerAddSource(mixer, open("a.wav", level(100, 1000)), ze::MixerAutoFree));
    std::vector<std::int16_t> block(2 * 3000);
    for (int pass = 0; pass < 3; ++pass) {
        // With no MixerEndWhenEmpty, every request of 3000 frames returns its full 12000 bytes,
        // even once the 100-frame source has ended.
        ASSERT_EQ(ze::channelGetData(mixer, block.data(), 3000 * FrameBytes), 3000 * 4);
        // Only the first pass holds the source's 100 frames (200 samples); everything after them
        // is zero.
        const std::size_t silentFrom = pass == 0 ? 2 * 100 : 0;
        EXPECT_EQ(std::count(block.begin() + static_cast<std::ptrdiff_t>(silentFrom), block.end(), 0),
            static_cast<std::ptrdiff_t>(block.size() - silentFrom));
    }
    EXPECT_EQ(ze::channelIsActive(mixer), ze::Activity::Playing);
}

// A level of 16384 through an envelope: the mix shows the envelope's level
// at each frame.
TEST_F(MixerTest, EnvelopeIsLinearBetweenNodesCountingFromWhenItIsSet)
{
    struct Node {
        std::size_t frame;
        float volume;
    };
    struct Case {
        const char* name;
        std::size_t delay; // of the source, frames
        std::size_t setAt; // frame of the source where its own sync sets the envelope; 0: when added
        std::vector<Node> nodes;
    };
    const std::vector<Case> cases {
        { "fade-in", 0, 0, { { 0, 0.0f }, { 44100, 1.0f } } },
        { "fade-in of a delayed source", 22050, 0, { { 0, 0.0f }, { 44100, 1.0f } } },
        { "flat outside the nodes", 0, 0, { { 11025, 0.2f }, { 33075, 0.6f } } },
        { "three nodes", 0, 0, { { 0, 1.0f }, { 22050, 0.0f }, { 44100, 0.5f } } },
        { "fade-out from a position sync", 0, 30000, { { 0, 1.0f }, { 22050, 0.0f } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
        const ze::Handle source = open("level.wav", level(80000, 16384));
        std::vector<ze::EnvelopeNode> nodes;
        for (const Node& n : c.nodes)
            nodes.push_back(ze::EnvelopeNode { n.frame * FrameBytes, n.volume });
        // The node times are converted to bytes here. A case with setAt > 0 sets the envelope from
        // the source's own position sync, so its time line starts at that frame.
        const auto setEnvelope
            = [&] { return ze::mixerSetEnvelope(source, nodes.data(), static_cast<int>(nodes.size())); };
        if (c.setAt > 0)
            ze::channelSetSync(source, ze::SyncType::Position, c.setAt * FrameBytes,
                [&](ze::Handle, ze::Handle) { EXPECT_TRUE(setEnvelope()); });
        ASSERT_TRUE(ze::mixerAddSource(mixer, source, ze::MixerAutoFree, c.delay * FrameBytes));
        if (c.setAt == 0) {
            ASSERT_TRUE(setEnvelope());
        }

        // The mix holds the source's 80000 frames after its delay, so its length shows that the
        // delay came first.
        const std::vector<int> mixed = leftOf(pullAll(mixer));
        ASSERT_EQ(mixed.size(), c.delay + 80000);
        // The expected volume is linear between nodes and flat before the first and after the
        // last. At t = 22050, "flat outside the nodes" gives 0.2 + 0.4 * 11025 / 22050 = 0.4, that
        // is 6553.6.
        const auto volumeAt = [&](std::size_t t) {
            if (t <= c.nodes.front().frame)
                return static_cast<double>(c.nodes.front().volume);
            for (std::size_t k = 1; k < c.nodes.size(); ++k) {
                const Node& a = c.nodes[k - 1];
                const Node& b = c.nodes[k];
                if (t <= b.frame)
                    return a.volume
                        + (b.volume - a.volume) * static_cast<double>(t - a.frame) / (b.frame - a.frame);
            }
            return static_cast<double>(c.nodes.back().volume);
        };
        for (const std::size_t t : { 0, 1, 5000, 11025, 20000, 22050, 33075, 40000, 44100, 49000 }) {
            // Envelope time counts from the source's first mixed frame, after its delay, plus the
            // frame where the sync set it, not from the mixer's start.
            const std::size_t frame = c.delay + c.setAt + t;
            EXPECT_NEAR(mixed[frame], 16384 * volumeAt(t), 1.0) << "frame " << t << " of the envelope";
        }
        if (c.setAt > 0) {
            // Up to the position sync the source plays at its full 16384, with no envelope
            // applied.
            EXPECT_EQ(mixed[c.setAt - 1], 16384) << "no envelope before the sync";
        }
        if (c.delay > 0) {
            EXPECT_EQ(mixed[c.delay - 1], 0) << "silent while the source waits";
        }
        ze::streamFree(mixer);
    }
}

TEST_F(MixerTest, SourcesOfOtherFormatsKeepTheirPitchAndLength)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
        float tempo; // percent; a tempo stream is the source when not 0
    };
    for (const Case c : { Case { "22050 Hz mono", 22050, 1, 0 }, Case { "48 kHz stereo", 48000, 2, 0 },
             Case { "5.1", 44100, 6, 0 }, Case { "tempo stream at +25 %", 44100, 2, 25 } }) {
        SCOPED_TRACE(c.name);
        const ze::Handle file = open("tone.wav", sine(1000, 1.0, c.rate, c.channels));
        ASSERT_NE(file, 0u);
        ze::Handle source = file;
        if (c.tempo != 0) {
            // The tempo stream reads the file, and the mixer reads the tempo stream.
            source = ze::tempoCreate(file, ze::StreamDecode);
            ASSERT_TRUE(ze::channelSetAttribute(source, ze::Attribute::Tempo, c.tempo));
        }
        const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
        ASSERT_TRUE(ze::mixerAddSource(mixer, source, 0));

        const Signal mixed = pullAll(mixer);
        // A tempo of +25 % shortens the 1 s tone to 1 / 1.25 = 0.8 s. Every other case stays at 1
        // s after conversion to 44100 Hz stereo.
        EXPECT_NEAR(mixed.seconds(), 1.0 / (1.0 + c.tempo / 100.0), 0.001);
        EXPECT_NEAR(dominantHz(mixed.mono(0.1, 0.7), Rate, 900, 1100), 1000.0, 0.5);
        if (c.channels <= 2 && c.tempo == 0) {
            EXPECT_NEAR(toneDb(mixed, 1000, 0.1, 0.7), -6.02, 0.2);
        }
        // When no tempo stream was made, source and file are one handle, so the third free fails
        // and its result is ignored.
        ze::streamFree(mixer);
        ze::streamFree(source);
        ze::streamFree(file);
    }
}

TEST_F(MixerTest, EndSyncThatAddsTheNextFileJoinsThemSampleExactly)
{
    // The split at frame 10007 lies inside pullAll's blocks, so the join has to land mid-block.
    const Signal tone = sine(440, 0.5);
    writeWav(m_dir.file("first.wav"), slice(tone, 0, 10007));
    writeWav(m_dir.file("next.wav"), slice(tone, 10007, tone.frames()));
    for (const std::size_t delay : { 0, 777 }) {
        SCOPED_TRACE(testing::Message() << "delay " << delay);
        const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
        const ze::Handle first = ze::streamCreateFile(m_dir.file("first.wav"), ze::StreamDecode);
        ze::Handle next = 0;
        // The end sync runs while the mixer is being pulled. It opens the next file and adds it
        // with the delay, which must count from the exact frame where the first file ended.
        ze::channelSetSync(first, ze::SyncType::End, 0, [&](ze::Handle, ze::Handle) {
            next = ze::streamCreateFile(m_dir.file("next.wav"), ze::StreamDecode);
            EXPECT_TRUE(ze::mixerAddSource(mixer, next, ze::MixerAutoFree, delay * FrameBytes));
            EXPECT_EQ(ze::mixerGetMixer(next), mixer);
        });
        ASSERT_TRUE(ze::mixerAddSource(mixer, first, ze::MixerAutoFree));

        // Expected: the first part, then delay frames of silence, then the rest of the tone.
        Signal expected = slice(tone, 0, 10007);
        expected.samples.insert(expected.samples.end(), 2 * delay, 0.0f);
        expected.samples.insert(expected.samples.end(), tone.samples.begin() + 2 * 10007, tone.samples.end());
        EXPECT_EQ(leftOf(pullAll(mixer)), leftOf(expected));
        // Both were freed as they ended.
        EXPECT_EQ(ze::channelGetLength(first), ze::NoPosition);
        EXPECT_EQ(ze::lastError(), ze::BadHandle);
        EXPECT_EQ(ze::channelGetLength(next), ze::NoPosition);
        EXPECT_EQ(ze::lastError(), ze::BadHandle);
        ze::streamFree(mixer);
    }
}

TEST_F(MixerTest, VolumeOfASourceAppliesInsideTheMixerAndADecodeMixerCanBeASource)
{
    const ze::Handle outer = ze::mixerCreate(Rate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
    const ze::Handle inner = ze::mixerCreate(Rate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
    const ze::Handle a = open("a.wav", level(1000, 16384));
    const ze::Handle b = open("b.wav", level(1000, 16384));
    // a at 0.5 gives 8192. b inside a mixer at 0.25 gives 4096. Their sum in the outer mix is
    // 12288.
    ASSERT_TRUE(ze::channelSetAttribute(a, ze::Attribute::Volume, 0.5f));
    ASSERT_TRUE(ze::channelSetAttribute(inner, ze::Attribute::Volume, 0.25f));
    ASSERT_TRUE(ze::mixerAddSource(inner, b, ze::MixerAutoFree));
    ASSERT_TRUE(ze::mixerAddSource(outer, a, ze::MixerAutoFree));
    ASSERT_TRUE(ze::mixerAddSource(outer, inner, ze::MixerAutoFree));

    EXPECT_EQ(leftOf(pullAll(outer)), std::vector<int>(1000, 8192 + 4096));
    ASSERT_TRUE(ze::streamFree(outer));
    // The outer mixer freed the inner one, its AutoFree source, when it ended, so this second free
    // fails.
    EXPECT_FALSE(ze::streamFree(inner)) << "freed as it ended";
}

TEST_F(MixerTest, FreeingTheMixerFreesOnlyItsAutoFreeSources)
{
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode);
    const ze::Handle owned = open("a.wav", level(1000, 1000));
    const ze::Handle kept = open("b.wav", level(1000, 1000));
    ASSERT_TRUE(ze::mixerAddSource(mixer, owned, ze::MixerAutoFree));
    ASSERT_TRUE(ze::mixerAddSource(mixer, kept, 0));
    // Freeing the mixer frees owned, which was added with MixerAutoFree, and only detaches kept.
    // kept stays open in no mixer, with its 1000 frames (4000 bytes) intact.
    ASSERT_TRUE(ze::streamFree(mixer));
    EXPECT_FALSE(ze::streamFree(owned));
    EXPECT_EQ(ze::mixerGetMixer(kept), 0u);
    EXPECT_EQ(ze::lastError(), ze::NotMixed);
    EXPECT_EQ(ze::channelGetLength(kept), 1000 * FrameBytes);
}

TEST_F(MixerTest, RemovedSourceStaysOpenAndFallsSilent)
{
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode);
    const ze::Handle source = open("a.wav", level(Rate, 1000));
    ASSERT_TRUE(ze::mixerAddSource(mixer, source, ze::MixerAutoFree));
    std::vector<std::int16_t> block(2 * 1000);
    // 4000 bytes are 1000 frames, all still within the one-second source.
    ASSERT_EQ(ze::channelGetData(mixer, block.data(), 4000), 4000);
    EXPECT_EQ(block.back(), 1000);
    ASSERT_TRUE(ze::mixerRemoveSource(source));
    const std::uint64_t position = ze::channelGetPosition(source);
    // After removal the mixer still returns full blocks, 2000 zero samples, and the source's
    // position stays where it was, since nothing pulls it any more.
    ASSERT_EQ(ze::channelGetData(mixer, block.data(), 4000), 4000);
    EXPECT_EQ(std::count(block.begin(), block.end(), 0), 2000);
    EXPECT_EQ(ze::channelGetPosition(source), position);
    EXPECT_FALSE(ze::mixerRemoveSource(source));
    EXPECT_EQ(ze::lastError(), ze::NotMixed);
    // Free to join another mixer.
    const ze::Handle other = ze::mixerCreate(Rate, 2, ze::StreamDecode);
    EXPECT_TRUE(ze::mixerAddSource(other, source, 0));
}

TEST_F(MixerTest, RefusesWhatCannotBeMixed)
{
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode);
    const ze::Handle outer = ze::mixerCreate(Rate, 2, ze::StreamDecode);
    writeWav(m_dir.file("a.wav"), level(100, 1000));
    const ze::Handle playable = ze::streamCreateFile(m_dir.file("a.wav"), 0);
    const ze::Handle source = ze::streamCreateFile(m_dir.file("a.wav"), ze::StreamDecode);
    ASSERT_TRUE(ze::mixerAddSource(mixer, source, 0));
    // The mixer is now a source of outer, so adding outer into the mixer would close a loop.
    ASSERT_TRUE(ze::mixerAddSource(outer, mixer, 0));
    // Node positions that go down, and a volume below zero, both make an envelope invalid.
    const ze::EnvelopeNode backwards[] = { { 400, 1.0f }, { 0, 0.0f } };
    const ze::EnvelopeNode negative[] = { { 0, -1.0f } };

    struct Case {
        const char* name;
        std::function<bool()> call;
        int error;
    };
    const std::vector<Case> cases {
        { "a playable channel", [&] { return ze::mixerAddSource(mixer, playable, 0); },
            ze::NotDecodeChannel },
        { "a source twice", [&] { return ze::mixerAddSource(outer, source, 0); }, ze::AlreadyMixed },
        { "a mixer into itself", [&] { return ze::mixerAddSource(mixer, mixer, 0); }, ze::BadParameter },
        { "a mixer into its own source", [&] { return ze::mixerAddSource(mixer, outer, 0); },
            ze::BadParameter },
        { "a stream as the mixer", [&] { return ze::mixerAddSource(source, playable, 0); }, ze::BadHandle },
        { "unknown flags", [&] { return ze::mixerAddSource(outer, playable, 0x100); }, ze::BadParameter },
        { "a mono mixer", [&] { return ze::mixerCreate(Rate, 1, 0) != 0; }, ze::BadParameter },
        { "removing a channel in no mixer", [&] { return ze::mixerRemoveSource(playable); }, ze::NotMixed },
        { "an envelope going back", [&] { return ze::mixerSetEnvelope(source, backwards, 2); },
            ze::BadParameter },
        { "a negative volume", [&] { return ze::mixerSetEnvelope(source, negative, 1); }, ze::BadParameter },
        { "an envelope on a channel in no mixer", [&] { return ze::mixerSetEnvelope(playable, negative, 0); },
            ze::NotMixed },
        { "a stale source", [&] { return ze::mixerGetMixer(0xFFFFFF) != 0; }, ze::BadHandle },
    };
    // Each call must fail and leave exactly the listed error.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(ze::lastError(), c.error) << c.name;
    }
}

// A join as the program makes one: MP3 sources, the next added at the end of
// the one before with a pause and a fade-in, the mix fed to lame.
TEST_F(MixerTest, DecodeMixerFeedsItsEncoderEveryFrameItProduces)
{
    // 0.6 s of a, a pause of 0.25 s, then 0.4 s of b: 1.25 s, which is 55125 frames.
    writeWav(m_dir.file("a.wav"), sine(440, 0.6));
    writeWav(m_dir.file("b.wav"), sine(660, 0.4));
    makeMp3(m_dir.file("a.wav"), m_dir.file("a.mp3"));
    makeMp3(m_dir.file("b.wav"), m_dir.file("b.mp3"));
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
    const ze::Handle a = ze::streamCreateFile(m_dir.file("a.mp3"), ze::StreamDecode | ze::StreamPrescan);
    // At a's end, b is added 0.25 s later with a fade-in over 0.1 s. These calls run while the
    // mixer is being pulled.
    ze::channelSetSync(a, ze::SyncType::End, 0, [&](ze::Handle, ze::Handle) {
        const ze::Handle b = ze::streamCreateFile(m_dir.file("b.mp3"), ze::StreamDecode | ze::StreamPrescan);
        ze::mixerAddSource(mixer, b, ze::MixerAutoFree, ze::channelSeconds2Bytes(mixer, 0.25));
        const ze::EnvelopeNode fadeIn[] = { { 0, 0.0f }, { ze::channelSeconds2Bytes(mixer, 0.1), 1.0f } };
        ze::mixerSetEnvelope(b, fadeIn, 2);
    });
    ASSERT_TRUE(ze::mixerAddSource(mixer, a, ze::MixerAutoFree));
    // The encoder reads the mixer's output on its standard input ("-"). Each frame that pullAll
    // takes from the mixer is also the frame that goes to lame.
    const ze::Handle encoder
        = ze::encodeStart(mixer, "lame --alt-preset cbr 128 - \"" + m_dir.file("out.mp3") + "\"");
    ASSERT_NE(encoder, 0u);

    const Signal mixed = pullAll(mixer);
    std::string errors;
    ASSERT_TRUE(ze::encodeStop(encoder, &errors)) << errors;
    EXPECT_EQ(mixed.frames(), static_cast<std::size_t>(1.25 * Rate));
    const Signal encoded = decodeWithEngine(m_dir.file("out.mp3"));
    // The decoded MP3 must hold exactly as many frames as were pulled, so none are dropped or
    // added between the mixer and the encoder.
    EXPECT_EQ(encoded.frames(), mixed.frames());
    EXPECT_NEAR(dominantHz(encoded.mono(0.1, 0.5), Rate, 400, 700), 440.0, 1.0);
    // 0.62 s to 0.83 s lies inside the pause (0.6 s to 0.85 s), so the 660 Hz tone must be at
    // least 40 dB down there.
    EXPECT_LT(toneDb(encoded, 660, 0.62, 0.83), -40.0) << "the pause";
    EXPECT_NEAR(dominantHz(encoded.mono(0.95, 1.2), Rate, 400, 700), 660.0, 1.0);
}

// Playing mixers, heard through SDL's disk driver.
class PlayingMixerTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // m_dir is declared before m_capture and so is constructed first; the capture's file path
    // depends on that order.
    DiskCapture m_capture { m_dir.file("played.raw") };
};

TEST_F(PlayingMixerTest, EndSyncAddingTheNextFileIsHeardWithoutAGapUntilTheMixerEnds)
{
    // Rate / 5 is 8820 frames, so the join comes at 0.2 s.
    writeWav(m_dir.file("first.wav"), ramp(Rate / 5));
    // The second file's frames count on from 20000, so they tell themselves
    // apart from the first's.
    Signal next { Rate, 2, {} };
    for (int i = 0; i < Rate / 5; ++i)
        next.samples.insert(next.samples.end(), 2, static_cast<float>(20000 + i) / 32768.0f);
    writeWav(m_dir.file("next.wav"), next);

    // Without StreamDecode this mixer plays on the output thread instead of being pulled.
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::MixerEndWhenEmpty);
    ASSERT_NE(mixer, 0u);
    // Atomic, because the end sync runs on the output thread while this thread reads the count.
    std::atomic<int> mixerEnds = 0;
    ze::channelSetSync(mixer, ze::SyncType::End, 0, [&](ze::Handle, ze::Handle) { ++mixerEnds; });
    const ze::Handle first = ze::streamCreateFile(m_dir.file("first.wav"), ze::StreamDecode);
    ze::channelSetSync(first, ze::SyncType::End, 0, [&](ze::Handle, ze::Handle) {
        ze::mixerAddSource(
            mixer, ze::streamCreateFile(m_dir.file("next.wav"), ze::StreamDecode), ze::MixerAutoFree);
    });
    ASSERT_TRUE(ze::mixerAddSource(mixer, first, ze::MixerAutoFree));
    ASSERT_TRUE(ze::channelPlay(mixer, true));
    ASSERT_TRUE(waitFor([mixer] { return ze::channelIsActive(mixer) == ze::Activity::Stopped; }));
    EXPECT_EQ(mixerEnds, 1);
    // Two files of 8820 frames each: 17640 frames, 70560 bytes.
    EXPECT_EQ(ze::channelGetPosition(mixer), 2 * (Rate / 5) * FrameBytes);

    std::vector<int> expected;
    // The ramp's frame 0 reads 0, so the expected sound starts at 1 and then runs without a gap
    // into the second file's 20000.
    for (int i = 1; i < Rate / 5; ++i)
        expected.push_back(i);
    for (int i = 0; i < Rate / 5; ++i)
        expected.push_back(20000 + i);
    EXPECT_EQ(leftOf(sounding(m_capture.finish())), expected);
}

// Run under ThreadSanitizer: a chain of sources added from their
// predecessors' end syncs on the output thread while this thread adds,
// shapes and removes sources of the same mixer.
TEST(MixerThreads, CallbacksAndAnotherThreadChangeOneMixerSafely)
{
    // This test has no fixture, so it restarts the engine itself.
    ze::shutdown();
    ASSERT_TRUE(ze::init(ze::NoSoundDevice, Rate));
    TempDir dir;
    // Rate / 50 is 882 frames (20 ms), so the end syncs follow one another quickly while the loop
    // below runs.
    writeWav(dir.file("short.wav"), level(Rate / 50, 1000));
    const std::string path = dir.file("short.wav");
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, 0);
    std::atomic<int> chained = 0;
    // Each call opens one more stream, gives it this same end sync, and fades it in over 400 bytes
    // (100 frames). The chain stops at the 40th call, which also ends the loop below.
    std::function<void(ze::Handle, ze::Handle)> addNext = [&](ze::Handle, ze::Handle) {
        if (++chained >= 40)
            return;
        const ze::Handle next = ze::streamCreateFile(path, ze::StreamDecode);
        ze::channelSetSync(next, ze::SyncType::End, 0, addNext);
        ze::mixerAddSource(mixer, next, ze::MixerAutoFree);
        const ze::EnvelopeNode fade[] = { { 0, 0.0f }, { 400, 1.0f } };
        ze::mixerSetEnvelope(next, fade, 2);
    };
    const ze::Handle first = ze::streamCreateFile(path, ze::StreamDecode);
    ze::channelSetSync(first, ze::SyncType::End, 0, addNext);
    ASSERT_TRUE(ze::mixerAddSource(mixer, first, ze::MixerAutoFree));
    ASSERT_TRUE(ze::channelPlay(mixer, true));

    int removed = 0;
    // Meanwhile this thread adds a stream delayed by 100 frames, gives it a flat 0.5 envelope,
    // waits 3 ms, removes it and frees it, over and over, so its calls overlap the output thread's
    // mixing.
    while (chained < 40) {
        const ze::Handle extra = ze::streamCreateFile(path, ze::StreamDecode);
        ASSERT_TRUE(ze::mixerAddSource(mixer, extra, 0, 100 * FrameBytes));
        const ze::EnvelopeNode half[] = { { 0, 0.5f } };
        EXPECT_TRUE(ze::mixerSetEnvelope(extra, half, 1));
        std::this_thread::sleep_for(3ms);
        removed += ze::mixerRemoveSource(extra) ? 1 : 0;
        ASSERT_TRUE(ze::streamFree(extra));
    }
    // At least one removal must succeed; the count does not depend on how each race turns out.
    EXPECT_GT(removed, 0);
    EXPECT_TRUE(ze::streamFree(mixer));
}

} // namespace

namespace {

// A file cut off mid-way (its container promises 2 s, its data holds about
// one) must not stop at full level, a click at every join it is part of:
// its last 3 ms fall to silence. A file that ends where it says keeps every
// sample (the tests above).
TEST_F(MixerTest, ASourceEndingBeforeItsStatedLengthFallsToSilence)
{
    writeWav(m_dir.file("tone.wav"), sine(1000, 2.0));
    makeCutOffM4a(m_dir.file("tone.wav"), m_dir.file("cut.m4a"), 0.5);
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
    const ze::Handle source
        = ze::streamCreateFile(m_dir.file("cut.m4a"), ze::StreamDecode | ze::StreamPrescan);
    ASSERT_NE(source, 0u);
    ASSERT_TRUE(ze::mixerAddSource(mixer, source, ze::MixerAutoFree));

    const Signal mixed = pullAll(mixer);
    // The source stops well before its stated 2 s; the mix must end within the data that is
    // actually there.
    ASSERT_GT(mixed.seconds(), 0.5);
    ASSERT_LT(mixed.seconds(), 1.5);
    const auto peak = [&mixed](std::size_t from, std::size_t to) {
        float most = 0;
        for (std::size_t i = 2 * from; i < 2 * to; ++i)
            most = std::max(most, std::abs(mixed.samples[i]));
        return most;
    };
    const std::size_t end = mixed.frames();
    // The ramp is 3 ms: 44100 * 3 / 1000 = 132 frames.
    const std::size_t rampFrames = Rate * 3 / 1000;
    // Frames end − 528 to end − 264 lie before the ramp and must still be near full level.
    EXPECT_GT(peak(end - 4 * rampFrames, end - 2 * rampFrames), 0.4f) << "full level before the ramp";
    // The last 33 frames, the final quarter of the ramp, must have fallen almost to silence.
    EXPECT_LT(peak(end - rampFrames / 4, end), 0.15f) << "nearly silent at the end";
    ze::streamFree(mixer);
}

} // namespace
