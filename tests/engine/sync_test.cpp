/*
 * Tests the engine's sync callbacks, first on decode channels read directly with channelGetData
 * and then on channels that are playing. Position and End syncs are checked against how many bytes
 * had been delivered when they fired, on a plain stream and on a tempo stream, and a Volume slide
 * started from a sync is checked to begin at the sync's own sample. The playing tests check that
 * streamFree blocks while a callback is running, and that an End callback can open and play the
 * next file with no gap. The playing tests check this on the output recorded by DiskCapture. Each
 * decode test restarts the engine without a sound device at Rate.
 */
#include "engine/engine.h"

#include "support/disk_capture.h"
#include "support/signal.h"
#include "support/sounding.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

namespace ze = zv::engine;
using namespace std::chrono_literals;
using namespace zvtest;

// Sample rate for the engine and for every generated file, so a count of frames divided by Rate
// gives seconds.
constexpr int Rate = 44100;

// Gives the 16-bit data that reading a WAV of s back should produce: each sample is scaled by
// 32768 and rounded, so 0.5 becomes 16384.
std::vector<std::int16_t> pcmOf(const Signal& s)
{
    std::vector<std::int16_t> pcm;
    for (const float v : s.samples)
        pcm.push_back(static_cast<std::int16_t>(std::lround(v * 32768.0f)));
    return pcm;
}

class DecodeSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shutting down first makes each test start from a new engine, whatever the previous test
        // left behind.
        ze::shutdown();
        ASSERT_TRUE(ze::init(ze::NoSoundDevice, Rate));
    }

    TempDir m_dir;
};

TEST_F(DecodeSyncTest, PositionSyncFiresInsideGetDataBetweenTheBytesAroundItEachPass)
{
    const Signal source = ramp(Rate / 2);
    writeWav(m_dir.file("ramp.wav"), source);
    const ze::Handle stream
        = ze::streamCreateFile(m_dir.file("ramp.wav"), ze::StreamDecode | ze::StreamPrescan);
    ASSERT_NE(stream, 0u);
    // The byte offset of frame 10007, at 4 bytes a frame. It is deliberately not a multiple of the
    // 6000-byte read, so the position falls inside a block: 40028 lies in the block that spans
    // bytes 36000 to 41999.
    constexpr std::uint64_t At = 10007 * 4;
    std::vector<std::uint64_t> firedAt;
    std::vector<std::size_t> deliveredBefore;
    std::size_t delivered = 0;
    int ends = 0;
    // Records the position seen from inside the callback and the byte count delivered so far.
    // Because delivered only grows after channelGetData returns, this count shows which read the
    // sync fired in.
    ze::channelSetSync(stream, ze::SyncType::Position, At, [&](ze::Handle, ze::Handle c) {
        firedAt.push_back(ze::channelGetPosition(c));
        deliveredBefore.push_back(delivered);
    });
    ze::channelSetSync(stream, ze::SyncType::End, 0, [&](ze::Handle, ze::Handle) { ++ends; });

    // Reads to the end in blocks that straddle the position; the data
    // arrives whole, and a block's bytes count as delivered once it returns.
    const auto readAll = [&] {
        std::vector<std::int16_t> all;
        std::vector<std::int16_t> block(3000);
        for (;;) {
            // 6000 bytes fill the 3000-sample block exactly. A negative result ends the loop, and
            // got / 2 converts bytes to samples.
            const std::int64_t got = ze::channelGetData(stream, block.data(), 6000);
            if (got < 0)
                break;
            all.insert(all.end(), block.begin(), block.begin() + got / 2);
            delivered += static_cast<std::size_t>(got);
        }
        return all;
    };
    EXPECT_EQ(readAll(), pcmOf(source));
    EXPECT_EQ(firedAt, std::vector<std::uint64_t> { At });
    ASSERT_EQ(deliveredBefore.size(), 1u);
    // 40028 / 6000 is 6. If the sync fired inside the crossing read, 36000 bytes had been
    // delivered, and 36000 / 6000 is also 6. If it fired after that read returned, the count would
    // be 42000, which gives 7.
    EXPECT_EQ(deliveredBefore[0] / 6000, At / 6000) << "fired inside the read that crosses the position";
    EXPECT_EQ(ends, 1);

    // Moved back before the position: it fires again; moved past it: not.
    ASSERT_TRUE(ze::channelSetPosition(stream, 4 * 100));
    delivered = 0;
    readAll();
    ASSERT_TRUE(ze::channelSetPosition(stream, At + 4));
    readAll();
    EXPECT_EQ(firedAt, (std::vector<std::uint64_t> { At, At }));
    EXPECT_EQ(ends, 3);
}

TEST_F(DecodeSyncTest, PositionSyncOnATempoStreamFiresWhereTheSourceTimeLineReachesIt)
{
    writeWav(m_dir.file("tone.wav"), sine(440, 1.0));
    const ze::Handle source
        = ze::streamCreateFile(m_dir.file("tone.wav"), ze::StreamDecode | ze::StreamPrescan);
    const ze::Handle tempo = ze::tempoCreate(source, ze::StreamDecode);
    ASSERT_NE(tempo, 0u);
    // A tempo of 10 percent.
    ASSERT_TRUE(ze::channelSetAttribute(tempo, ze::Attribute::Tempo, 10.0f));
    // The position is computed through the tempo stream's own conversion and is compared with
    // channelGetPosition of that same stream.
    const std::uint64_t at = ze::channelSeconds2Bytes(tempo, 0.5);
    std::vector<std::uint64_t> firedAt;
    ze::channelSetSync(tempo, ze::SyncType::Position, at,
        [&](ze::Handle, ze::Handle c) { firedAt.push_back(ze::channelGetPosition(c)); });
    std::vector<std::int16_t> block(2000);
    while (ze::channelGetData(tempo, block.data(), 4000) > 0) { }
    ASSERT_EQ(firedAt.size(), 1u);
    // The sync may land up to two frames (8 bytes) after the requested position, but never before
    // it.
    EXPECT_GE(firedAt[0], at);
    EXPECT_LE(firedAt[0], at + 2 * 4);
}

TEST_F(DecodeSyncTest, VolumeSlideStartedByAPositionSyncBeginsAtItsSampleInEveryChannelCount)
{
    // Both layouts are run because the sync's byte offset, At * 2 * channels, differs per layout:
    // 2000 bytes in mono and 4000 in stereo.
    for (const int channels : { 1, 2 }) {
        SCOPED_TRACE(channels);
        Signal flat = sine(1000, 0.1, Rate, channels, 0.0);
        // The sine is replaced with a constant 0.5, which reads back as 16384, so every step of
        // the slide can be read directly as a level.
        std::fill(flat.samples.begin(), flat.samples.end(), 0.5f);
        const std::string file = m_dir.file("flat" + std::to_string(channels) + ".wav");
        writeWav(file, flat);
        const ze::Handle stream = ze::streamCreateFile(file, ze::StreamDecode | ze::StreamPrescan);
        ASSERT_NE(stream, 0u);
        const ze::Handle fx = ze::channelSetFx(stream, ze::EffectType::Volume, 0);
        constexpr std::int64_t At = 1000;
        constexpr std::int64_t Frames = 441; // 10 ms
        ze::channelSetSync(stream, ze::SyncType::Position, At * 2 * channels,
            [fx](ze::Handle, ze::Handle) { ze::fxSlideVolume(fx, 0.0f, 10); });
        std::vector<std::int16_t> all(flat.samples.size());
        std::size_t got = 0;
        // Each read of 3000 bytes lands where the previous one ended; n / 2 converts bytes to
        // samples.
        for (std::int64_t n = 0; (n = ze::channelGetData(stream, all.data() + got, 3000)) > 0;)
            got += static_cast<std::size_t>(n) / 2;
        ASSERT_EQ(got, all.size());
        const auto at = [&](std::int64_t frame) { return all[static_cast<std::size_t>(frame * channels)]; };
        EXPECT_EQ(at(At - 1), 16384) << "untouched before the sync";
        // The first step is 16384 * 440 / 441, which is 16346 in integer arithmetic, so the slide
        // has already moved on the sync's own frame.
        EXPECT_NEAR(at(At), 16384 * (Frames - 1) / Frames, 1) << "the first step at the sync's sample";
        // Halfway through, at frame 1220, the level is about 16384 * 220 / 441, or roughly 8173.
        // The tolerance of 40 covers this value against 8192.
        EXPECT_NEAR(at(At + Frames / 2), 8192, 40);
        EXPECT_EQ(at(At + Frames - 1), 0);
        EXPECT_EQ(at(At + Frames + 100), 0);
        // Compares the last channel of the halfway frame with its first channel. In mono the two
        // are the same sample.
        EXPECT_EQ(
            all[static_cast<std::size_t>((At + Frames / 2) * channels + channels - 1)], at(At + Frames / 2))
            << "every channel of a frame alike";
        ze::streamFree(stream);
    }
}

// Syncs of playing channels, on SDL's disk driver.
class PlayingSyncTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // Declared after m_dir, so m_dir is constructed first and the capture's file path can be built
    // from it.
    DiskCapture m_capture { m_dir.file("played.raw") };
};

TEST_F(PlayingSyncTest, FreeingWaitsForARunningCallbackAndNoneRunsAfterIt)
{
    writeWav(m_dir.file("tone.wav"), sine(440, 3.0));
    const ze::Handle stream = ze::streamCreateFile(m_dir.file("tone.wav"), 0);
    ASSERT_NE(stream, 0u);
    std::atomic<bool> inside = false;
    std::atomic<bool> freeing = false;
    std::atomic<bool> freed = false;
    std::atomic<int> entered = 0;
    std::atomic<int> late = 0;
    // 59 syncs, one every 50 ms from 0.05 s to 2.95 s, keep callbacks arriving throughout
    // playback.
    for (int i = 1; i < 60; ++i) {
        ze::channelSetSync(stream, ze::SyncType::Position, ze::channelSeconds2Bytes(stream, i * 0.05),
            [&](ze::Handle, ze::Handle) {
                // entered numbers the calls. late counts any call that begins after streamFree has
                // returned.
                const int call = ++entered;
                inside = true;
                if (freed)
                    ++late;
                // From the third call on, held until the free below has
                // begun, then long enough for it to arrive meanwhile.
                const auto limit = std::chrono::steady_clock::now() + 2s;
                // The callback spins, for at most 2 s, until freeing is set. The 15 ms sleep that
                // follows leaves time for streamFree to be entered while inside is still true.
                while (call >= 3 && !freeing && std::chrono::steady_clock::now() < limit)
                    std::this_thread::yield();
                std::this_thread::sleep_for(15ms);
                inside = false;
            });
    }
    ASSERT_TRUE(ze::channelPlay(stream, false));
    ASSERT_TRUE(ze::channelIsActive(stream) == ze::Activity::Playing);
    const auto until = std::chrono::steady_clock::now() + 10s;
    // Waits up to 10 s for the third callback to be running.
    while (!(entered >= 3 && inside) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(inside) << "no callback was running";

    // freeing is set before the call, which releases the held callback into its 15 ms sleep.
    // streamFree must then block until that callback clears inside.
    freeing = true;
    EXPECT_TRUE(ze::streamFree(stream));
    EXPECT_FALSE(inside) << "streamFree returned while a callback ran";
    freed = true;
    // Gives any callback that was already queued time to run, so that late would catch it.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(late, 0);
    // Once freed, the handle is reported as stopped and calls on it fail with BadHandle.
    EXPECT_EQ(ze::channelIsActive(stream), ze::Activity::Stopped);
    EXPECT_EQ(ze::lastError(), ze::BadHandle);

    // Silent from the free on: far less than the three seconds was played.
    const SoundSpan sound = findSound(m_capture.finish());
    // The free came around the third callback, near 0.15 s in, so the recorded sound stops well
    // short of the three seconds of the file.
    EXPECT_LT(sound.seconds(Rate), 1.5);
}

TEST_F(PlayingSyncTest, EndCallbackThatOpensAndPlaysTheNextFileContinuesAtTheNextSample)
{
    writeWav(m_dir.file("first.wav"), ramp(Rate / 5));
    // The second file's frames count on from 20000, so they tell themselves
    // apart from the first's.
    Signal next { Rate, 2, {} };
    for (int i = 0; i < Rate / 5; ++i)
        next.samples.insert(next.samples.end(), 2, static_cast<float>(20000 + i) / 32768.0f);
    writeWav(m_dir.file("next.wav"), next);

    const ze::Handle first = ze::streamCreateFile(m_dir.file("first.wav"), 0);
    ASSERT_NE(first, 0u);
    std::atomic<ze::Handle> second = 0;
    // Inside the callback, the next stream is created and started, the ended channel c is freed
    // from within its own callback, and only then is the handle published for the wait below.
    ze::channelSetSync(first, ze::SyncType::End, 0, [&](ze::Handle, ze::Handle c) {
        const ze::Handle h = ze::streamCreateFile(m_dir.file("next.wav"), 0);
        ze::channelPlay(h, false);
        ze::streamFree(c);
        second = h;
    });
    ASSERT_TRUE(ze::channelPlay(first, false));
    ASSERT_TRUE(ze::channelIsActive(first) == ze::Activity::Playing);
    const auto until = std::chrono::steady_clock::now() + 10s;
    // Waits until the second stream exists and has finished playing, up to 10 s.
    while ((second == 0 || ze::channelIsActive(second) != ze::Activity::Stopped)
        && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_NE(second.load(), 0u);

    const Signal played = sounding(m_capture.finish());
    std::vector<int> heard;
    for (std::size_t i = 0; i < played.frames(); ++i)
        heard.push_back(static_cast<int>(std::lround(played.samples[2 * i] * 32768.0f)));
    std::vector<int> expected;
    // The expected data are the first file's frames from 1 on, followed directly by every frame of
    // the next file. Any gap or repeated frame at the switch changes this sequence.
    for (int i = 1; i < Rate / 5; ++i)
        expected.push_back(i);
    for (int i = 0; i < Rate / 5; ++i)
        expected.push_back(20000 + i);
    EXPECT_EQ(heard, expected);
}

} // namespace
