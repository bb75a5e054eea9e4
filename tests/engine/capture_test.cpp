/*
 * Exercises the engine's capture API against a test PulseAudio server started once for the suite.
 * Its sources include a fake microphone, a 440 Hz sine source and the monitor of a null output.
 * Each test begins with the engine freshly initialised without an output device. device picks a
 * capture source by name prefix, and pull reads the capture, or a decode mixer fed by it, block by
 * block after recordWaitData until enough seconds of 16-bit stereo have arrived. The tests cover
 * device choice and argument errors, delivery timing, input volume, feeding an encoder from the
 * capture callback, mixing a capture with a file, recording the monitor, pausing and stopping,
 * freeing a capture around its callback, and playing a channel along a capture.
 */
#include "engine/engine.h"

#include "support/click_copies.h"
#include "support/disk_capture.h"
#include "support/pulse_server_test.h"
#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace ze = zv::engine;
using namespace std::chrono_literals;
using namespace zvtest;

// The one rate for the engine, every capture and every generated file, so frame counts and seconds
// convert with it alone.
constexpr int Rate = 44100;
constexpr std::uint32_t FrameBytes = 4; // 16-bit stereo
constexpr std::uint32_t WaitMs = 10000; // only a guard against a hang

// Scales 16-bit samples by 1/32768, so -32768 becomes -1.0 and 32767 lands just under 1.0.
void append(Signal& to, const std::int16_t* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        to.samples.push_back(samples[i] / 32768.0f);
}

// Reads from (the capture, or a decode mixer it is a source of) block by
// block as the capture delivers, until seconds of stereo have come.
Signal pull(ze::Handle capture, ze::Handle from, double seconds)
{
    Signal out { Rate, 2, {} };
    // Frames are counted per channel pair: 0.5 s gives 22050 frames, which is 44100 samples.
    const auto frames = static_cast<std::size_t>(seconds * Rate);
    std::vector<std::int16_t> block(16384);
    while (out.frames() < frames) {
        // A timeout or an ended capture makes recordWaitData return zero or less, and the loop
        // then gives up with a failure instead of spinning.
        if (ze::recordWaitData(capture, WaitMs) <= 0) {
            ADD_FAILURE() << "no data came: error " << ze::lastError();
            break;
        }
        // want counts samples, two per frame, and never exceeds what is still needed, so the
        // result stops at the requested length. With 1000 frames left, it asks for 2000 samples,
        // which is 4000 bytes.
        const std::size_t want = std::min(block.size(), 2 * (frames - out.frames()));
        const std::int64_t got = ze::channelGetData(from, block.data(), static_cast<std::uint32_t>(2 * want));
        if (got < 0) {
            ADD_FAILURE() << "the read failed: error " << ze::lastError();
            break;
        }
        // got counts bytes, two per sample. A read of zero adds nothing and the loop waits again.
        append(out, block.data(), static_cast<std::size_t>(got) / 2);
    }
    return out;
}

class CaptureTest : public PulseServerTest {
public:
    static void SetUpTestSuite()
    {
        // The server is shared by every test in the suite, so it starts once, with the extra
        // microphone source.
        StartServer([](PulseServer& server) { server.addDirectMicrophone(); });
    }

protected:
    // Capturing needs no output device; a test that plays opens the
    // server's null sink (whose closing waits for it to drain).
    void SetUp() override
    {
        // Without a server, each test stops here and reports why the server did not start.
        ASSERT_TRUE(Server()) << StartError();
        // Shutting down first makes every test start from the same engine state, whatever the
        // previous test left.
        ze::shutdown();
        ASSERT_TRUE(ze::init(ze::NoSoundDevice, Rate));
    }
    void TearDown() override
    {
        // The capture device is released before shutdown, and the engine is reinitialised without
        // output, the same state SetUp restores.
        ze::recordFree();
        ze::shutdown();
        ze::init(ze::NoSoundDevice, Rate);
    }

    // The capture device whose name starts with prefix; -1 when none does.
    static int device(const std::string& prefix)
    {
        // recordInit takes a position in this list, so the index found here is what the tests pass
        // to it.
        const auto devices = ze::recordGetDevices();
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name.starts_with(prefix))
                return static_cast<int>(i);
        return -1;
    }

    // The server's sine source sends what it captured in bursts of about
    // two seconds.
    ScopedEnv m_driver { "SDL_AUDIODRIVER", "pulseaudio" };
    // Holds the files each test writes, such as WAVs and the recorded MP3.
    TempDir m_dir;
};

TEST_F(CaptureTest, ListsTheServersSourcesWithItsMonitorAndChoosesOne)
{
    // The list needs no init.
    ze::shutdown();
    // Called right after shutdown, so listing devices must work without an initialised engine.
    const auto devices = ze::recordGetDevices();
    ASSERT_EQ(ze::lastError(), ze::Ok);
    std::vector<std::string> names;
    for (const auto& d : devices) {
        names.push_back(d.name);
        EXPECT_TRUE(d.enabled) << d.name;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "Monitor of Null Output"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Sine source at 440 Hz"), names.end());
    ASSERT_TRUE(ze::init(ze::NoSoundDevice, Rate));

    // Starting before any device is chosen fails with handle 0.
    EXPECT_EQ(ze::recordStart(Rate, 2, 0, {}), 0u);
    EXPECT_EQ(ze::lastError(), ze::NotInitialised) << "no device chosen";
    // One past the last index and -2 are both out of range.
    for (const int bad : { static_cast<int>(devices.size()), -2 }) {
        EXPECT_FALSE(ze::recordInit(bad)) << bad;
        EXPECT_EQ(ze::lastError(), ze::NoDevice) << bad;
    }
    ASSERT_TRUE(ze::recordInit(device("Sine source")));
    // A second recordInit without recordFree is refused, even for the default device.
    EXPECT_FALSE(ze::recordInit(ze::DefaultDevice));
    EXPECT_EQ(ze::lastError(), ze::AlreadyInitialised);

    struct Start {
        int rate;
        int channels;
        std::uint32_t flags;
    };
    // A zero rate, three or zero channels, and the decode flag are each refused as bad parameters.
    for (const Start s : { Start { 0, 2, 0 }, Start { Rate, 3, 0 }, Start { Rate, 0, 0 },
             Start { Rate, 2, ze::StreamDecode } }) {
        EXPECT_EQ(ze::recordStart(s.rate, s.channels, s.flags, {}), 0u);
        EXPECT_EQ(ze::lastError(), ze::BadParameter) << s.rate << " Hz, " << s.channels << " channels";
    }

    EXPECT_TRUE(ze::recordFree());
    // Freeing twice fails the second time, and afterwards any device may be chosen again.
    EXPECT_FALSE(ze::recordFree());
    EXPECT_EQ(ze::lastError(), ze::NotInitialised);
    EXPECT_TRUE(ze::recordInit(ze::DefaultDevice)) << "free again after recordFree";
}

TEST_F(CaptureTest, ServerSourceArrivesInSmallBlocksAndTellsWhereTheCaptureStands)
{
    ASSERT_TRUE(ze::recordInit(device("FakeMic")));
    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    std::vector<Clock::time_point> arrivals;
    // The callback runs on the capture's thread, so arrival times are kept under a lock; empty
    // blocks are not counted.
    const ze::Handle capture = ze::recordStart(Rate, 2, 0, [&](ze::Handle, const void*, std::uint32_t bytes) {
        const std::lock_guard guard(lock);
        if (bytes > 0)
            arrivals.push_back(Clock::now());
        return true;
    });
    ASSERT_NE(capture, 0u) << "error " << ze::lastError();
    // A null sink woken from its sleep by the capture first plays out what it
    // rendered ahead, seconds of it: its monitor is silent until then.
    EXPECT_TRUE(waitFor(
        [&] {
            const std::lock_guard guard(lock);
            return !arrivals.empty();
        },
        10s));
    // After the first block, 1.5 s more of delivery gives enough arrivals to judge the gaps
    // between them.
    std::this_thread::sleep_for(1500ms);
    // Position counts bytes, and dividing it by FrameBytes gives frames for the comparison with
    // the timing.
    const std::uint64_t read = ze::channelGetPosition(capture);
    ze::RecordTiming timing;
    ASSERT_TRUE(ze::recordGetTiming(capture, timing));
    // Freeing before the checks stops further callbacks, so the arrivals no longer change while
    // they are scanned.
    EXPECT_TRUE(ze::streamFree(capture));

    const std::lock_guard guard(lock);
    ASSERT_GT(arrivals.size(), 10u);
    Clock::duration longest {};
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        longest = std::max(longest, arrivals[i] - arrivals[i - 1]);
    // No gap between two blocks may exceed 100 ms.
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 100)
        << "the sound came in bursts";
    // The frame taken in now lies after those read, by the capture's latency,
    // which the server tells.
    EXPECT_GE(timing.nowFrame, static_cast<std::int64_t>(read / FrameBytes) - Rate / 50);
    // The upper bound is under Rate / 2 frames, half a second, after the frames read. The lower
    // one allows Rate / 50 frames before them, which is 882 frames or 20 ms.
    EXPECT_LT(timing.nowFrame, static_cast<std::int64_t>(read / FrameBytes) + Rate / 2);
    EXPECT_GE(timing.inputLatency, 0.0);
    EXPECT_LT(timing.playAlongFrame, 0) << "nothing plays along";
}

TEST_F(CaptureTest, HoldsTheSourcesToneForTheWholeCapture)
{
    ASSERT_TRUE(ze::recordInit(device("Sine source")));
    const ze::Handle capture = ze::recordStart(Rate, 2, 0, {});
    ASSERT_NE(capture, 0u) << "error " << ze::lastError();
    EXPECT_EQ(ze::channelIsActive(capture), ze::Activity::Playing);

    const Signal got = pull(capture, capture, 3.0);
    // With a 0.01 threshold, the span of sound must cover the whole three seconds, within 0.2 s.
    EXPECT_NEAR(findSound(got, 0.01f).seconds(Rate), 3.0, 0.2);
    for (double at = 0; at < 3.0; at += 0.5)
        EXPECT_NEAR(dominantHz(got.mono(at, at + 0.5), Rate, 220, 880), 440.0, 1.0) << "from " << at << " s";
    // pull has read every byte the capture delivered, so the position equals the frames read times
    // four.
    EXPECT_EQ(ze::channelGetPosition(capture), got.frames() * FrameBytes);
    EXPECT_TRUE(ze::streamFree(capture));
}

TEST_F(CaptureTest, InputVolumeScalesWhatArrivesFromTheChangeOn)
{
    ASSERT_TRUE(ze::recordInit(device("Sine source")));
    const ze::Handle capture = ze::recordStart(Rate, 2, 0, {});
    ASSERT_NE(capture, 0u);
    float volume = 0;
    ASSERT_TRUE(ze::channelGetAttribute(capture, ze::Attribute::Volume, volume));
    EXPECT_EQ(volume, 1.0f);

    Signal got = pull(capture, capture, 0.5);
    // Frames read at the old volume; the lowered level must not start before this point.
    const std::size_t readBeforeChange = got.frames();
    ASSERT_TRUE(ze::channelSetAttribute(capture, ze::Attribute::Volume, 0.4f));
    ASSERT_TRUE(ze::channelGetAttribute(capture, ze::Attribute::Volume, volume));
    EXPECT_EQ(volume, 0.4f);
    // What had arrived keeps its level; read on until a second of what the
    // next burst brought.
    constexpr std::size_t Window = 1024;
    // One peak per whole window of 1024 frames: the largest absolute value of the mono mix. A
    // partial last window is skipped.
    const auto peaks = [&] {
        std::vector<float> p;
        for (std::size_t w = 0; (w + 1) * Window <= got.frames(); ++w) {
            const auto x = got.mono(
                static_cast<double>(w * Window) / Rate, static_cast<double>((w + 1) * Window) / Rate);
            p.push_back(std::abs(*std::max_element(
                x.begin(), x.end(), [](float a, float b) { return std::abs(a) < std::abs(b); })));
        }
        return p;
    };
    // The first window was read before the change, so it gives the reference full level.
    const float fullPeak = peaks().front();
    const auto lowered = [&] {
        const auto p = peaks();
        // Rate / Window is 43 windows, about one second. The level counts as lowered once the last
        // 43 peaks are all below half the full peak.
        const std::size_t second = Rate / Window;
        return p.size() > second
            && std::all_of(p.end() - static_cast<std::ptrdiff_t>(second), p.end(),
                [&](float v) { return v < 0.5f * fullPeak; });
    };
    // Reads on a quarter second at a time, up to eight seconds of capture in all.
    while (!lowered() && got.seconds() < 8.0) {
        const Signal more = pull(capture, capture, 0.25);
        got.samples.insert(got.samples.end(), more.samples.begin(), more.samples.end());
    }
    ASSERT_TRUE(lowered()) << "the level did not change";

    // One step down, within a block, and none back.
    const auto p = peaks();
    // firstLow is the first window that drops below 95 % of the full peak.
    const auto firstLow = static_cast<std::size_t>(
        std::find_if(p.begin(), p.end(), [&](float v) { return v < 0.95f * fullPeak; }) - p.begin());
    // The end of that window, at firstLow * Window + Window frames, must not lie before the frames
    // already read when the volume changed.
    EXPECT_GE(firstLow * Window + Window, readBeforeChange)
        << "what was read before the change kept its level";
    // The window just before firstLow and the one after it may straddle the step. Only windows
    // further away are held to the full and the 0.4 levels, each within 2 % of the full peak.
    for (std::size_t w = 0; w < p.size(); ++w) {
        if (w + 1 < firstLow) {
            EXPECT_NEAR(p[w], fullPeak, 0.02f * fullPeak) << "window " << w;
        } else if (w > firstLow + 1) {
            EXPECT_NEAR(p[w], 0.4f * fullPeak, 0.02f * fullPeak) << "window " << w;
        }
    }
    const double from = static_cast<double>(firstLow) * Window / Rate;
    // Compares the last second with the start, up to 0.5 s and not past the step. A factor of 0.4
    // in amplitude is 20 * log10(0.4), about -8 dB, and the result must match within 1 dB.
    EXPECT_NEAR(
        toneDb(got, 440, got.seconds() - 1.0, got.seconds()) - toneDb(got, 440, 0.0, std::min(from, 0.5)),
        20 * std::log10(0.4), 1.0);
    EXPECT_TRUE(ze::streamFree(capture));
}

TEST_F(CaptureTest, PlainRecordingFeedsTheEncoderFromTheCaptureThread)
{
    ASSERT_TRUE(ze::recordInit(device("Sine source")));
    const std::string mp3 = m_dir.file("record.mp3");
    // Two seconds in bytes: 2 * 44100 * 4, which is 352800.
    constexpr std::uint64_t Enough = 2 * Rate * FrameBytes;
    std::atomic<std::uint64_t> delivered { 0 };
    // Atomic because the test thread sets it after the capture exists, while the callback reads it
    // on the capture's thread.
    std::atomic<ze::Handle> encoder { 0 };
    // As the recorder does: go on while the encoder takes data, here for
    // about two seconds.
    const ze::Handle capture
        = ze::recordStart(Rate, 2, ze::RecordPause, [&](ze::Handle, const void*, std::uint32_t bytes) {
              delivered += bytes;
              // Returning false ends the capture once the encoder stops or enough bytes have gone
              // by. The last block may carry delivered past Enough.
              return ze::encodeIsActive(encoder) && delivered < Enough;
          });
    ASSERT_NE(capture, 0u);
    // The command gives lame "-" as its input, the standard input, and the MP3 path as its output.
    encoder = ze::encodeStart(capture, "lame --alt-preset standard - \"" + mp3 + "\"");
    ASSERT_NE(encoder.load(), 0u) << "error " << ze::lastError();
    // The capture stays paused until channelPlay, so no data reaches the encoder before it exists.
    EXPECT_EQ(ze::channelIsActive(capture), ze::Activity::Paused);
    ASSERT_TRUE(ze::channelPlay(capture, false));

    // The callback stops it; nothing is left to read, as the capture's
    // thread read every block through to the encoder.
    EXPECT_EQ(ze::recordWaitData(capture, WaitMs), -1);
    EXPECT_EQ(ze::lastError(), ze::Ended);
    EXPECT_EQ(ze::channelIsActive(capture), ze::Activity::Stopped);
    std::string errors;
    ASSERT_TRUE(ze::encodeStop(encoder, &errors)) << errors;
    ASSERT_TRUE(ze::streamFree(capture));

    const Signal recorded = decodeWithEngine(mp3);
    EXPECT_GE(delivered.load(), Enough);
    // The decoded MP3 must last as long as the bytes delivered, bytes / 4 / 44100 seconds, within
    // a millisecond.
    EXPECT_NEAR(recorded.seconds(), static_cast<double>(delivered) / FrameBytes / Rate, 0.001);
    // The span from 0.2 s to 1.0 s is checked for the 440 Hz tone.
    EXPECT_NEAR(dominantHz(recorded.mono(0.2, 1.0), Rate, 220, 880), 440.0, 1.0);
}

TEST_F(CaptureTest, DecodeMixerMixesTheCaptureWithAFileInStep)
{
    // Pulled as the recorder does, after each block on its own thread, and
    // from the capture's callback.
    for (const bool fromCallback : { false, true }) {
        // Labels each failure with the pass it comes from.
        SCOPED_TRACE(fromCallback ? "pulled from the callback" : "pulled after each block");
        ASSERT_TRUE(ze::recordInit(device("Sine source")));
        const std::string track = m_dir.file("track.wav");
        // As the later checks read it, a 0.75 s, 1000 Hz tone at level 0.3, shorter than the 1.5 s
        // the mixer is read for.
        writeWav(track, sine(1000, 0.75, Rate, 2, 0.3));
        const ze::Handle file = ze::streamCreateFile(track, ze::StreamDecode);
        ASSERT_NE(file, 0u);
        const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode);

        Signal mixed { Rate, 2, {} };
        std::mutex mixedLock;
        std::promise<void> done;
        ze::RecordCallback pullMixer;
        if (fromCallback) {
            // Runs on each capture block and drains whatever the mixer has ready into mixed. Once
            // 1.5 s have been mixed, it ends the capture by returning false and wakes the test
            // through done.
            pullMixer = [&, buffer = std::vector<std::int16_t>(16384)](
                            ze::Handle, const void*, std::uint32_t) mutable {
                // mixed is written on the capture's thread, and the test thread reads it only
                // under the same lock.
                const std::lock_guard lock(mixedLock);
                for (std::int64_t got; (got = ze::channelGetData(mixer, buffer.data(),
                                            static_cast<std::uint32_t>(2 * buffer.size())))
                     > 0;)
                    append(mixed, buffer.data(), static_cast<std::size_t>(got) / 2);
                if (mixed.seconds() < 1.5)
                    return true;
                done.set_value();
                return false;
            };
        }
        // In the first pass the callback is empty and the test thread pulls the data. Starting
        // paused lets both sources be added before any data flows.
        const ze::Handle capture = ze::recordStart(Rate, 2, ze::RecordPause, pullMixer);
        ASSERT_NE(capture, 0u);
        // MixerAutoFree ties each source to the mixer, so freeing the mixer frees the capture and
        // the file with it.
        ASSERT_TRUE(ze::mixerAddSource(mixer, capture, ze::MixerAutoFree));
        ASSERT_TRUE(ze::mixerAddSource(mixer, file, ze::MixerAutoFree));

        // Nothing captured yet: the mixer waits instead of ending or running
        // ahead with the file.
        std::vector<std::int16_t> block(4096);
        // Asked for 8192 bytes, the mixer returns nothing and no error, and the file's position
        // stays at zero.
        EXPECT_EQ(ze::channelGetData(mixer, block.data(), 8192), 0);
        EXPECT_EQ(ze::lastError(), ze::Ok);
        EXPECT_EQ(ze::channelIsActive(mixer), ze::Activity::Playing);
        EXPECT_EQ(ze::channelGetPosition(file), 0u);

        ASSERT_TRUE(ze::channelPlay(capture, false));
        // The callback pass waits for done; the other pass reads the mixer on this thread after
        // each block.
        if (fromCallback)
            ASSERT_EQ(
                done.get_future().wait_for(std::chrono::milliseconds(WaitMs)), std::future_status::ready);
        else
            mixed = pull(capture, mixer, 1.5);

        const std::lock_guard lock(mixedLock);
        const std::uint64_t captured = ze::channelGetPosition(capture);
        EXPECT_EQ(ze::channelGetPosition(mixer), mixed.frames() * FrameBytes);
        // In bytes, the mixer may lag the capture by at most 4096 frames, 16384 bytes.
        EXPECT_LE(mixed.frames() * FrameBytes, captured) << "never ahead of the capture";
        EXPECT_LE(captured - mixed.frames() * FrameBytes, 4096u * FrameBytes) << "nor far behind it";
        // The file's 1000 Hz tone is at 0.3 in its first part and gone after it ends. The 440 Hz
        // capture has the same level beside the file as alone, within 0.5 dB.
        EXPECT_NEAR(toneDb(mixed, 1000, 0.1, 0.65), 20 * std::log10(0.3), 1.0) << "the file";
        EXPECT_LT(toneDb(mixed, 1000, 0.85, 1.45), -60.0) << "the file has ended";
        const double voiceDb = toneDb(mixed, 440, 0.85, 1.45);
        EXPECT_GT(voiceDb, -30.0) << "the capture";
        EXPECT_NEAR(toneDb(mixed, 440, 0.1, 0.65), voiceDb, 0.5) << "the capture beside the file";
        EXPECT_TRUE(ze::streamFree(mixer));
        // The capture was freed with the mixer, so its handle now reports Stopped and leaves
        // BadHandle.
        EXPECT_EQ(ze::channelIsActive(capture), ze::Activity::Stopped);
        EXPECT_EQ(ze::lastError(), ze::BadHandle) << "freed with its mixer";
        // Releasing the device lets the next pass call recordInit again.
        ze::recordFree();
    }
}

TEST_F(CaptureTest, MonitorRecordsWhatTheEnginePlays)
{
    // Reinitialised with the default output, which on this server is the null sink whose monitor
    // is then captured.
    ze::shutdown();
    ASSERT_TRUE(ze::init(ze::DefaultDevice, Rate)) << "the server's null sink: error " << ze::lastError();
    ASSERT_TRUE(ze::recordInit(device("Monitor of Null Output")));
    const std::string song = m_dir.file("song.wav");
    // A one-second 1000 Hz tone at level 0.5, as the checks below read it.
    writeWav(song, sine(1000, 1.0, Rate, 2, 0.5));
    const ze::Handle capture = ze::recordStart(Rate, 2, 0, {});
    ASSERT_NE(capture, 0u);
    const ze::Handle playing = ze::streamCreateFile(song, 0);
    ASSERT_TRUE(ze::channelPlay(playing, true));

    // A null sink woken by the output first plays out the seconds it
    // rendered ahead.
    const Signal got = pull(capture, capture, 4.5);
    // The span above 0.01 must last about one second. Its middle 0.4 s must carry 1000 Hz at 20 *
    // log10(0.5), about -6 dB.
    const SoundSpan sound = findSound(got, 0.01f);
    EXPECT_NEAR(sound.seconds(Rate), 1.0, 0.2);
    const double middle = (sound.begin + sound.end) / 2.0 / Rate;
    EXPECT_NEAR(dominantHz(got.mono(middle - 0.2, middle + 0.2), Rate, 500, 2000), 1000.0, 1.0);
    EXPECT_NEAR(toneDb(got, 1000, middle - 0.2, middle + 0.2), 20 * std::log10(0.5), 1.0);
}

TEST_F(CaptureTest, PausesStopsAndEndsWithWhatItBuffered)
{
    ASSERT_TRUE(ze::recordInit(ze::DefaultDevice));
    // Mono and paused: the info reports the requested rate and one channel, and nothing is
    // buffered before play.
    const ze::Handle capture = ze::recordStart(Rate, 1, ze::RecordPause, {});
    ASSERT_NE(capture, 0u);
    ze::ChannelInfo info;
    ASSERT_TRUE(ze::channelGetInfo(capture, info));
    EXPECT_EQ(info.rate, Rate);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(ze::channelIsActive(capture), ze::Activity::Paused);
    EXPECT_EQ(ze::recordGetAvailable(capture), 0);

    ASSERT_TRUE(ze::channelPlay(capture, false));
    EXPECT_EQ(ze::channelIsActive(capture), ze::Activity::Playing);
    // Waiting returns a positive count once data has come.
    EXPECT_GT(ze::recordWaitData(capture, WaitMs), 0);
    ASSERT_TRUE(ze::channelPause(capture));
    EXPECT_EQ(ze::channelIsActive(capture), ze::Activity::Paused);
    ASSERT_TRUE(ze::channelStop(capture));
    EXPECT_EQ(ze::channelIsActive(capture), ze::Activity::Stopped);

    // What was buffered is still read, then the data ends.
    const std::int64_t left = ze::recordGetAvailable(capture);
    EXPECT_GT(left, 0);
    std::vector<std::int16_t> block(4096);
    std::int64_t read = 0;
    // Reads until a negative result; a read of zero goes round again.
    for (std::int64_t got; (got = ze::channelGetData(capture, block.data(), 8192)) >= 0;)
        read += got;
    EXPECT_EQ(ze::lastError(), ze::Ended);
    // Every byte counted as available after the stop is read, and no more.
    EXPECT_EQ(read, left);
    EXPECT_EQ(ze::recordWaitData(capture, WaitMs), -1);
    EXPECT_EQ(ze::lastError(), ze::Ended);

    // A decode file stream, used only to show that the capture-only calls reject other handles.
    writeWav(m_dir.file("file.wav"), sine(1000, 0.1));
    const ze::Handle file = ze::streamCreateFile(m_dir.file("file.wav"), ze::StreamDecode);
    struct Refusal {
        const char* call;
        std::function<bool()> refused;
        int error;
    };
    // Each call is made once the capture is stopped, with the error it must leave. Sliding the
    // volume, tempo wrapping and seeking are refused, and the length is not available.
    const std::vector<Refusal> refusals {
        { "play once stopped", [&] { return !ze::channelPlay(capture, false); }, ze::Ended },
        { "pause once stopped", [&] { return !ze::channelPause(capture); }, ze::NotPlaying },
        { "slide the input volume",
            [&] { return !ze::channelSlideAttribute(capture, ze::Attribute::Volume, 0.5f, 100); },
            ze::BadParameter },
        { "wrap in a tempo stream", [&] { return ze::tempoCreate(capture, ze::StreamDecode) == 0; },
            ze::BadParameter },
        { "seek", [&] { return !ze::channelSetPosition(capture, 0); }, ze::BadPosition },
        { "length", [&] { return ze::channelGetLength(capture) == ze::NoPosition; }, ze::NotAvailable },
        { "available of a file", [&] { return ze::recordGetAvailable(file) == -1; }, ze::BadHandle },
        { "wait on a file", [&] { return ze::recordWaitData(file, 0) == -1; }, ze::BadHandle },
    };
    // Each error is read right after its own call, before the next call can change it.
    for (const Refusal& r : refusals) {
        EXPECT_TRUE(r.refused()) << r.call;
        EXPECT_EQ(ze::lastError(), r.error) << r.call;
    }
    EXPECT_TRUE(ze::streamFree(capture));
}

TEST_F(CaptureTest, FreeingWaitsForTheCallbackOrEndsFromInsideIt)
{
    ASSERT_TRUE(ze::recordInit(device("Sine source")));

    // From its own callback: the capture ends once the callback returns.
    std::atomic<int> calls { 0 };
    std::promise<void> freedItself;
    // The first call frees the capture it belongs to and still returns true; no further call may
    // follow.
    const ze::Handle own = ze::recordStart(Rate, 2, 0, [&](ze::Handle self, const void*, std::uint32_t) {
        if (++calls == 1) {
            EXPECT_TRUE(ze::streamFree(self));
            freedItself.set_value();
        }
        return true;
    });
    ASSERT_NE(own, 0u);
    // Waits until the callback has freed itself, with WaitMs as the limit.
    ASSERT_EQ(
        freedItself.get_future().wait_for(std::chrono::milliseconds(WaitMs)), std::future_status::ready);

    // From another thread while a callback runs: streamFree returns only
    // after it, and no callback follows.
    std::atomic<int> otherCalls { 0 };
    std::promise<void> inside;
    std::promise<void> release;
    auto released = release.get_future().share();
    // The first call signals that it is running, then blocks until the test releases it or WaitMs
    // passes.
    const ze::Handle other = ze::recordStart(Rate, 2, 0, [&](ze::Handle, const void*, std::uint32_t) {
        if (++otherCalls == 1) {
            inside.set_value();
            released.wait_for(std::chrono::milliseconds(WaitMs));
        }
        return true;
    });
    ASSERT_NE(other, 0u);
    ASSERT_EQ(inside.get_future().wait_for(std::chrono::milliseconds(WaitMs)), std::future_status::ready);
    std::atomic<bool> freed { false };
    // Frees the capture from another thread while the first callback is still blocked.
    std::thread freeing([&] {
        EXPECT_TRUE(ze::streamFree(other));
        freed = true;
    });
    // For 200 ms with the callback held, streamFree must not return.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(freed) << "returned while the callback ran";
    release.set_value();
    freeing.join();
    // Counted once streamFree has returned; no call may come in the next 200 ms.
    const int callsWhenFreed = otherCalls;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(otherCalls, callsWhenFreed);
    // Checked last, so the self-freed capture has had the whole second part to call again.
    EXPECT_EQ(calls, 1);
}

} // namespace

// A channel played along a capture sounds on the server's output, and the
// capture's timing tells where: a source that hears the output at once (a
// remapped monitor) has each click where the output took it, and the capture
// pulls the channel itself, so only a decode channel of its format can play.
TEST_F(CaptureTest, PlayAlongSoundsWhereTheCapturesTimingPlacesIt)
{
    ASSERT_TRUE(ze::recordInit(device("FakeMic")));
    const std::string clicks = m_dir.file("clicks.wav");
    // Clicks at 0.5 s and 1.5 s of a 2 s track, at level 0.8.
    writeWav(clicks, clickTrack({ 0.5, 1.5 }, 2.0, 0.8f));
    const ze::Handle capture = ze::recordStart(Rate, 2, ze::RecordPause, {});
    ASSERT_NE(capture, 0u);
    const ze::Handle track = ze::streamCreateFile(clicks, ze::StreamDecode);
    const ze::Handle playing = ze::streamCreateFile(clicks, 0);
    const std::string slow = m_dir.file("slow.wav");
    writeWav(slow, sine(440, 1.0, 22050, 2, 0.5));
    const ze::Handle otherRate = ze::streamCreateFile(slow, ze::StreamDecode);
    // Refused: a channel that is not a decode channel, a decode channel at 22050 Hz, a 5 ms queue,
    // and handle 0.
    for (const auto& [handle, queueMs, error] : { std::tuple { playing, 40u, ze::BadParameter },
             std::tuple { otherRate, 40u, ze::BadParameter }, std::tuple { track, 5u, ze::BadParameter },
             std::tuple { ze::Handle { 0 }, 40u, ze::BadHandle } }) {
        EXPECT_FALSE(ze::recordPlayAlong(capture, handle, queueMs));
        EXPECT_EQ(ze::lastError(), error);
    }
    // The capture starts paused, so the track is attached before anything is captured.
    ASSERT_TRUE(ze::recordPlayAlong(capture, track, 40)) << "error " << ze::lastError();
    ASSERT_TRUE(ze::channelPlay(capture, false));

    // Where the track's start sounds in the capture, as the timing tells it
    // while the clicks play (a null sink woken by the track first plays out
    // the seconds it rendered ahead).
    std::vector<std::int64_t> starts;
    Signal got { Rate, 2, {} };
    std::vector<std::int16_t> block(16384);
    const auto until = std::chrono::steady_clock::now() + 8s;
    while (std::chrono::steady_clock::now() < until) {
        ze::RecordTiming timing;
        // While the track plays, nowFrame minus playAlongFrame gives the capture frame at which
        // the track's first frame sounded. Readings outside the track's two seconds are skipped.
        ASSERT_TRUE(ze::recordGetTiming(capture, timing));
        if (timing.playAlongFrame >= 0 && timing.playAlongFrame < Rate * 2)
            starts.push_back(timing.nowFrame - timing.playAlongFrame);
        // Waits at most 50 ms, so timing readings keep coming while the capture is read.
        if (ze::recordWaitData(capture, 50) > 0) {
            const std::int64_t bytes
                = ze::channelGetData(capture, block.data(), static_cast<std::uint32_t>(block.size() * 2));
            // A failed read counts as nothing.
            append(got, block.data(), static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0)) / 2);
        }
    }
    EXPECT_TRUE(ze::streamFree(capture));
    ASSERT_GE(starts.size(), 5u) << "the output never took the track";
    // The median reading is taken, so a few off readings do not move the start.
    std::nth_element(
        starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2), starts.end());
    const double start = static_cast<double>(starts[starts.size() / 2]) / Rate;
    // The source swaps the channels: the click is in either.
    const auto heard
        = std::find_if(got.samples.begin(), got.samples.end(), [](float s) { return std::fabs(s) > 0.3f; });
    // The interleaved samples of both channels are searched for the first one above 0.3.
    ASSERT_NE(heard, got.samples.end()) << "the source heard no click";
    // Dividing the interleaved sample index by two gives the frame.
    const double first = static_cast<double>((heard - got.samples.begin()) / 2) / Rate;
    // The first click sits 0.5 s into the track, so it must sound 0.5 s after the start the timing
    // gave, within 10 ms.
    EXPECT_NEAR(first, start + 0.5, 0.010) << "the first click";
}
