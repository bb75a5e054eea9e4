/*
 * Tests channelGetLevels, which measures a decode stream as one 16-bit peak per span and hands the
 * peaks to a callback in pieces. SetUp restarts the engine with no sound device. Each test writes
 * tone files into a temporary directory, opens them as decode streams, and checks several things:
 * the peaks follow the loud and quiet halves, the pieces arrive in order, and the stream position
 * is back at zero. The last test checks the error codes for input that cannot be measured.
 */
#include "engine/engine.h"

#include "support/command.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

namespace ze = zv::engine;
using namespace zvtest;

constexpr int Rate = 44100;

// Loud for the first half, quiet for the second.
Signal loudThenQuiet(double secondsEach, double loud = 0.8, double quiet = 0.1)
{
    // Both tones are two-channel 440 Hz sines, so one second each gives two seconds of audio with
    // the loudness change exactly at the middle.
    Signal s = sine(440, secondsEach, Rate, 2, loud);
    const Signal tail = sine(440, secondsEach, Rate, 2, quiet);
    s.samples.insert(s.samples.end(), tail.samples.begin(), tail.samples.end());
    return s;
}

struct Levels {
    std::vector<std::uint16_t> peaks;
    int pieces = 0;
    bool inOrder = true;
};

Levels levelsOf(ze::Handle stream, std::size_t spans)
{
    Levels levels;
    const bool ok
        = ze::channelGetLevels(stream, spans, [&](std::size_t first, const std::uint16_t* p, std::size_t n) {
              // A piece is in order only if its first index equals the number of peaks gathered so
              // far; one gap or overlap latches the flag false.
              levels.inOrder = levels.inOrder && first == levels.peaks.size();
              levels.peaks.insert(levels.peaks.end(), p, p + n);
              ++levels.pieces;
              // Returning true asks for the remaining pieces; the stop test below returns false
              // instead.
              return true;
          });
    EXPECT_TRUE(ok) << ze::lastError();
    return levels;
}

// Every span of the first half near loud, every one of the second half near
// quiet, both in 16-bit units; but those within blur of the change.
void expectLoudThenQuiet(
    const std::vector<std::uint16_t>& peaks, double loud, double quiet, std::size_t blur = 1)
{
    const std::size_t half = peaks.size() / 2;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        // The spans next to the change may mix both tones, so they are skipped. With 40 peaks and
        // blur 1, half is 20 and spans 19 and 20 are skipped; with blur 3, spans 17 to 22 are
        // skipped.
        if (i + blur >= half && i < half + blur)
            continue;
        // Peaks are in full-scale 16-bit units, so 0.8 expects about 26214 within 15 percent
        // (about 3932), and 0.1 expects about 3277 within about 492.
        const double expected = (i < half ? loud : quiet) * 32768;
        EXPECT_NEAR(peaks[i], expected, expected * 0.15) << "span " << i << " of " << peaks.size();
    }
}

class LevelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shutting down first means init always starts from a fresh engine, whatever the previous
        // test left running.
        ze::shutdown();
        ASSERT_TRUE(ze::init(ze::NoSoundDevice, Rate));
    }

    TempDir m_dir;
};

TEST_F(LevelsTest, DecodedInFullTheSpansFollowTheLoudnessInPiecesInOrderAndTheStreamStartsAgain)
{
    writeWav(m_dir.file("steps.wav"), loudThenQuiet(1.0));
    makeMp3(m_dir.file("steps.wav"), m_dir.file("steps.mp3"));
    for (const char* name : { "steps.wav", "steps.mp3" }) {
        SCOPED_TRACE(name);
        const ze::Handle stream
            = ze::streamCreateFile(m_dir.file(name), ze::StreamDecode | ze::StreamPrescan);
        ASSERT_NE(stream, 0u);
        const Levels levels = levelsOf(stream, 40);
        ASSERT_EQ(levels.peaks.size(), 40u);
        EXPECT_TRUE(levels.inOrder);
        // A two-second file must arrive in more than one callback, so the piece and order checks
        // have something to test.
        EXPECT_GT(levels.pieces, 1);
        expectLoudThenQuiet(levels.peaks, 0.8, 0.1);
        // Measuring must not move the stream, which can then be decoded from the start.
        EXPECT_EQ(ze::channelGetPosition(stream), 0u);
        ze::streamFree(stream);
    }
}

TEST_F(LevelsTest, ALongMp3IsSketchedAndStillShowsWhereItIsLoud)
{
    // Frames of a loud and a quiet tone, repeated into twelve minutes: more
    // than a full decode would be allowed.
    writeWav(m_dir.file("loud.wav"), sine(440, 2.0, Rate, 2, 0.8));
    writeWav(m_dir.file("quiet.wav"), sine(440, 2.0, Rate, 2, 0.1));
    for (const char* name : { "loud", "quiet" }) {
        // The -t flag leaves out the info tag frame, so the two files' bytes can be joined into
        // one plain run of frames.
        const auto r = runCommand({ "lame", "--quiet", "-t", "-b", "128",
            m_dir.file(std::string(name) + ".wav"), m_dir.file(std::string(name) + ".mp3") });
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const auto bytesOf = [&](const char* name) {
        std::ifstream in(m_dir.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string loud = bytesOf("loud.mp3");
    const std::string quiet = bytesOf("quiet.mp3");
    {
        std::ofstream out(m_dir.file("long.mp3"), std::ios::binary);
        for (int i = 0; i < 180; ++i)
            out << loud;
        for (int i = 0; i < 180; ++i)
            out << quiet;
    }
    const ze::Handle stream
        = ze::streamCreateFile(m_dir.file("long.mp3"), ze::StreamDecode | ze::StreamPrescan);
    ASSERT_NE(stream, 0u);
    ASSERT_GT(ze::channelBytes2Seconds(stream, ze::channelGetLength(stream)), 700.0);

    // With many spans, a run of frames stands for a few of them.
    for (const std::size_t spans : { 300u, 4096u }) {
        SCOPED_TRACE(spans);
        const Levels levels = levelsOf(stream, spans);
        ASSERT_EQ(levels.peaks.size(), spans);
        EXPECT_TRUE(levels.inOrder);
        // A sketched measure draws its boundaries more coarsely, so three spans on each side of
        // the change are allowed to blur.
        expectLoudThenQuiet(levels.peaks, 0.8, 0.1, 3);
        EXPECT_EQ(ze::channelGetPosition(stream), 0u);
    }
    ze::streamFree(stream);
}

TEST_F(LevelsTest, StopsWhenAskedAndRefusesWhatItCannotMeasure)
{
    writeWav(m_dir.file("steps.wav"), loudThenQuiet(1.0));
    const ze::Handle stream = ze::streamCreateFile(m_dir.file("steps.wav"), ze::StreamDecode);
    ASSERT_NE(stream, 0u);
    int pieces = 0;
    // Stopping early still counts as success, and no further piece is delivered.
    EXPECT_TRUE(ze::channelGetLevels(stream, 64, [&](std::size_t, const std::uint16_t*, std::size_t) {
        ++pieces;
        return false;
    }));
    EXPECT_EQ(pieces, 1);

    const auto ignore = [](std::size_t, const std::uint16_t*, std::size_t) { return true; };
    // Zero spans cannot be measured and are refused as a bad parameter.
    EXPECT_FALSE(ze::channelGetLevels(stream, 0, ignore));
    EXPECT_EQ(ze::lastError(), ze::BadParameter);
    // Without StreamDecode the stream is playable, and it is refused as not a decode channel.
    const ze::Handle playable = ze::streamCreateFile(m_dir.file("steps.wav"), 0);
    ASSERT_NE(playable, 0u);
    EXPECT_FALSE(ze::channelGetLevels(playable, 64, ignore));
    EXPECT_EQ(ze::lastError(), ze::NotDecodeChannel);
    // A mixer is refused by handle, even though it was created with StreamDecode.
    const ze::Handle mixer = ze::mixerCreate(Rate, 2, ze::StreamDecode);
    EXPECT_FALSE(ze::channelGetLevels(mixer, 64, ignore));
    EXPECT_EQ(ze::lastError(), ze::BadHandle);
    ze::streamFree(mixer);
    ze::streamFree(playable);
    ze::streamFree(stream);
}

} // namespace
