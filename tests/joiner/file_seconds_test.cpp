/*
 * Checks FileSeconds, the length in seconds of one audio file as the engine decodes it, and
 * FilesSeconds, the sum over a list. Two generated WAV tones give exact lengths. A FLAC piped out
 * of ffmpeg has no length the engine can report, and it must count as 0. The engine is initialised
 * once for the suite, with no sound device.
 */
#include "joiner/file_seconds.h"

#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/stream_guard.h"
#include "engine/engine.h"
#include "support/command.h"
#include "support/file_checks.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace zvtest;

namespace {

class FileSecondsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zv::engine::init(zv::engine::NoSoundDevice, 44100); }

    // Writes a 440 Hz sine of the given length, rate and channel count into the test folder and
    // returns its path.
    std::string Tone(const std::string& name, double seconds, int rate, int channels)
    {
        const std::string path = m_dir.file(name);
        writeWav(path, sine(440, seconds, rate, channels));
        return path;
    }

    TempDir m_dir;
};

TEST_F(FileSecondsTest, EachFileCountsItsLengthAndOneTheEngineCannotTellCountsNone)
{
    // FLAC written to a pipe leaves its total sample count 0: its length is
    // known only once it has been decoded.
    const std::string streamed = m_dir.file("streamed.flac");
    // ffmpeg's lavfi sine source, one second long, encoded as FLAC to stdout.
    const CommandResult flac = runCommand({ "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-f",
        "lavfi", "-i", "sine=duration=1", "-f", "flac", "pipe:1" });
    ASSERT_EQ(flac.exitCode, 0) << flac.err;
    writeBytes(streamed, flac.out);
    {
        const StreamGuard stream(OpenAudioStream(streamed, zv::engine::StreamDecode, true));
        // Guards the premise: if the engine did report a length here, the 0 expected below would
        // prove nothing.
        ASSERT_EQ(zv::engine::channelGetLength(stream.get()), zv::engine::NoPosition) << "the length is told";
    }

    struct Case {
        std::string path;
        double seconds;
    };
    const Case cases[] = {
        { Tone("stereo.wav", 1.25, 44100, 2), 1.25 },
        { Tone("mono.wav", 0.5, 22050, 1), 0.5 },
        { streamed, 0 },
    };
    std::vector<std::string> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_DOUBLE_EQ(FileSeconds(c.path), c.seconds);
        files.push_back(c.path);
    }
    // 1.25 + 0.5 + 0 = 1.75 s; an empty list sums to 0.
    EXPECT_DOUBLE_EQ(FilesSeconds(files), 1.75);
    EXPECT_DOUBLE_EQ(FilesSeconds({}), 0);
}

} // namespace
