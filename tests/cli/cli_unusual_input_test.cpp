#include "cli/cli_fixture.h"

#include "support/disk_capture.h"
#include "support/multichannel.h"
#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace zvtest;
using ::testing::HasSubstr;

namespace {

// What the ffmpeg program decodes from a file: its rate, channels and
// length, as a player would see them.
struct FfmpegDecode {
    int rate = 0;
    int channels = 0;
    double seconds = 0;
};

FfmpegDecode decodeWithFfmpeg(const std::string& path)
{
    FfmpegDecode d;
    const CommandResult stream = runCommand({ "ffprobe", "-v", "error", "-select_streams", "a:0",
        "-show_entries", "stream=sample_rate,channels", "-of", "csv=p=0", path });
    char comma = 0;
    std::istringstream(stream.out) >> d.rate >> comma >> d.channels;
    const CommandResult pcm = runCommand(
        { "ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "s16le", "-c:a", "pcm_s16le", "-" });
    if (pcm.exitCode == 0 && d.rate > 0 && d.channels > 0)
        d.seconds = static_cast<double>(pcm.out.size()) / (2.0 * d.channels * d.rate);
    return d;
}

std::string infoLine(const std::string& out, const std::string& key)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + ": ", 0) == 0)
            return line.substr(key.size() + 2);
    }
    return {};
}

// A 5.1 source: FL FR FC LFE and two surrounds, each with a tone of its own.
constexpr double Amplitude = 0.25;
const std::vector<double> Tones51 { 300, 400, 500, 60, 700, 800 };

// lame takes at most two channels: a 5.1 source is down-mixed to stereo for
// both formats (ringtones are stereo), with its length and tones kept.
TEST(CliUnusualInputTest, FiveOneSourceCutsToStereoMp3AndM4r)
{
    TempDir dir;
    writeWav(dir.file("surround.wav"), tonePerChannel(Tones51, 3.0, 44100, Amplitude));
    struct Case {
        const char* format;
        const char* output;
        double longest; // AAC keeps the padding of its last 1024-sample frame
    };
    for (const Case& c : { Case { "mp3", "cut.mp3", 1.5 + 0.002 }, Case { "m4r", "cut.m4r", 1.5 + 0.024 } }) {
        SCOPED_TRACE(c.format);
        const CommandResult r = runCli({ "cut", dir.file("surround.wav"), "-o", dir.file(c.output), "--start",
            "00:00.500", "--end", "00:02.000", "--format", c.format });
        ASSERT_EQ(r.exitCode, 0) << r.err;

        const Signal decoded = decodeWithEngine(dir.file(c.output));
        EXPECT_EQ(decoded.channels, 2);
        EXPECT_EQ(decoded.rate, 44100);
        EXPECT_GE(decoded.seconds(), 1.5 - 0.002);
        EXPECT_LE(decoded.seconds(), c.longest);
        // Each front whole and the centre and surrounds at -3 dB, scaled so
        // that a side's gains add up to 1 (lame's preset scales by about
        // 0.9 too); no LFE, nothing of one side in the other.
        const double front = 1 / (1 + 2 * 0.70710678);
        const double left = toneAmplitude(decoded, 0, 300) / Amplitude;
        const double right = toneAmplitude(decoded, 1, 400) / Amplitude;
        EXPECT_GT(left, front * 0.85);
        EXPECT_LT(left, front * 1.05);
        EXPECT_NEAR(right / left, 1.0, 0.05);
        EXPECT_NEAR(toneAmplitude(decoded, 0, 500) / Amplitude / left, 0.707, 0.05);
        EXPECT_NEAR(toneAmplitude(decoded, 1, 500) / Amplitude / left, 0.707, 0.05);
        EXPECT_NEAR(toneAmplitude(decoded, 0, 700) / Amplitude / left, 0.707, 0.05);
        EXPECT_NEAR(toneAmplitude(decoded, 1, 800) / Amplitude / left, 0.707, 0.05);
        for (const auto& [channel, hz] :
            { std::pair { 0, 400.0 }, std::pair { 0, 800.0 }, std::pair { 1, 300.0 }, std::pair { 1, 700.0 },
                std::pair { 0, 60.0 }, std::pair { 1, 60.0 } })
            EXPECT_LT(toneAmplitude(decoded, channel, hz) / Amplitude, 0.01)
                << hz << " Hz in channel " << channel;
    }
}

// Playback takes the same stereo: the front left tone is heard on the left
// only, for as long as the range.
TEST(CliUnusualInputTest, FiveOneSourcePlaysAsStereo)
{
    TempDir dir;
    writeWav(dir.file("surround.wav"), tonePerChannel(Tones51, 1.0, 48000, Amplitude));
    const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnv file("SDL_DISKAUDIOFILE", dir.file("played.raw"));
    const CommandResult r
        = runCli({ "play", dir.file("surround.wav"), "--start", "00:00.200", "--end", "00:00.700" });
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const Signal played = readCapture(dir.file("played.raw"));
    const SoundSpan sound = findSound(played);
    EXPECT_NEAR(sound.seconds(played.rate), 0.5, 0.005);
    Signal heard { played.rate, 2, {} };
    heard.samples.assign(played.samples.begin() + static_cast<std::ptrdiff_t>(sound.begin * 2),
        played.samples.begin() + static_cast<std::ptrdiff_t>(sound.end * 2));
    const double front = 1 / (1 + 2 * 0.70710678);
    EXPECT_NEAR(toneAmplitude(heard, 0, 300) / Amplitude, front, 0.02);
    EXPECT_NEAR(toneAmplitude(heard, 1, 400) / Amplitude, front, 0.02);
    EXPECT_LT(toneAmplitude(heard, 1, 300) / Amplitude, 0.01);
    EXPECT_LT(toneAmplitude(heard, 0, 400) / Amplitude, 0.01);
}

// info tells the source as the program reads it: stereo.
TEST(CliUnusualInputTest, InfoOfAFiveOneSourceTellsTheStereoItIsReadAs)
{
    TempDir dir;
    writeWav(dir.file("surround.wav"), tonePerChannel(Tones51, 2.5, 48000, Amplitude));
    const CommandResult r = runCli({ "info", dir.file("surround.wav") });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("loudness_lufs")),
        "length_ms: 2500\nrate: 48000\nchannels: 2\nformat: wav\nlossless: no\n");
}

// Opus starts with a pre-skip of priming samples (312 from libopus), which
// is neither sound nor length.
TEST(CliUnusualInputTest, OpusLengthLeavesOutThePreSkip)
{
    TempDir dir;
    writeWav(dir.file("five.wav"), sine(440, 5.0, 48000, 2));
    for (const char* name : { "five.opus", "five.webm" }) {
        SCOPED_TRACE(name);
        makeWithFfmpeg(dir.file("five.wav"), { "-c:a", "libopus" }, dir.file(name));
        const CommandResult r = runCli({ "info", dir.file(name) });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // WebM tells its length in whole milliseconds, and one more.
        EXPECT_NEAR(std::stoi(infoLine(r.out, "length_ms")), 5000, name == std::string("five.webm") ? 1 : 0);
        EXPECT_EQ(infoLine(r.out, "rate"), "48000");
    }
}

// The AAC muxer keeps the padding of the last 1024-sample frame, at the
// rate it encodes: a ringtone is encoded at 44100 Hz whatever the source's
// rate, so a player finds at most 23 ms more than the cut.
TEST(CliUnusualInputTest, LowRateSourceGivesAnM4rOfTheCutsLength)
{
    TempDir dir;
    for (const int rate : { 11025, 22050 }) {
        SCOPED_TRACE(rate);
        const std::string source = dir.file("low-" + std::to_string(rate) + ".wav");
        const std::string out = dir.file("low-" + std::to_string(rate) + ".m4r");
        writeWav(source, sine(440, 2.0, rate, 2));
        const CommandResult r = runCli(
            { "cut", source, "-o", out, "--start", "00:00.250", "--end", "00:01.750", "--format", "m4r" });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, out + "\n");

        const FfmpegDecode decoded = decodeWithFfmpeg(out);
        EXPECT_EQ(decoded.rate, 44100);
        EXPECT_EQ(decoded.channels, 2);
        EXPECT_GE(decoded.seconds, 1.5 - 0.001);
        EXPECT_LT(decoded.seconds, 1.5 + 1024.0 / 44100);
        const Signal tone = decodeWithEngine(out);
        EXPECT_NEAR(dominantHz(tone.mono(0.2, 1.2), tone.rate, 300, 600), 440, 1);
    }
}

} // namespace
