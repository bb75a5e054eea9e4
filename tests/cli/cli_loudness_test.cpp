/*
 * Checks the loudness that info reports, and the loudness that cut and join write, against
 * ffmpeg's EBU R128 measurement of the same audio. One suite-wide temporary folder holds two
 * signals built once: a part that is quiet and then loud, and a calibrated tone. Every test reads
 * these. Cut adds fixed range, bitrate and --force arguments to each test's options, so tests can
 * reuse output names.
 */
#include "cli/cli_fixture.h"

#include "support/ffmpeg_loudness.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

using namespace zvtest;

namespace {

// Appends the second signal's samples to the first one's copy. The rate and channels of the first
// are kept, so both signals must share them.
Signal Then(Signal first, const Signal& second)
{
    first.samples.insert(first.samples.end(), second.samples.begin(), second.samples.end());
    return first;
}

// Finds the first line of info output of the form "key: number" and parses the number. If the key
// is missing, it records a non-fatal failure and returns NaN, so the caller's EXPECT_NEAR fails as
// well instead of comparing a made-up value.
double InfoValue(const std::string& out, const std::string& key)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + ": ", 0) == 0)
            return std::stod(line.substr(key.size() + 2));
    }
    ADD_FAILURE() << "no " << key << " in " << out;
    return NAN;
}

class CliLoudnessTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The temporary folder lives in a static until
    // TearDownTestSuite resets it.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>();
        // Quiet for 2 s, then loud: the loudness of the parts differs by 20 LU.
        writeWav(file("quiet_loud.wav"), Then(LoudSong(2, 0.08), LoudSong(3, 0.8)));
        // A 1 kHz tone at -30 dBFS: -30 LUFS, as EBU Tech 3341 measures it.
        writeWav(file("tone.wav"), sine(1000, 4, 48000, 2, std::pow(10.0, -30 / 20.0)));
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::string file(const std::string& name) { return s_dir->file(name); }

    // Always cuts 0 to 4 s at 320 kbit/s with --force. The options are appended after these fixed
    // arguments. The path is returned even if the cut failed; the exit code is only an EXPECT, so
    // the measurement that follows reports the failure too.
    static std::string Cut(
        const std::string& source, const std::string& output, std::vector<std::string> options)
    {
        std::vector<std::string> args { "cut", file(source), "-o", file(output), "--start", "00:00.000",
            "--end", "00:04.000", "--bitrate", "320", "--force" };
        args.insert(args.end(), options.begin(), options.end());
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return file(output);
    }

private:
    static inline std::unique_ptr<TempDir> s_dir;
};

TEST_F(CliLoudnessTest, InfoTellsTheLoudnessOfTheFileAndOfASegmentAsFfmpegMeasuresThem)
{
    const std::string source = file("quiet_loud.wav");
    const CommandResult whole = runCli({ "info", source });
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const FfmpegLoudness reference = measureWithFfmpeg(source);
    EXPECT_NEAR(InfoValue(whole.out, "loudness_lufs"), reference.lufs, 0.3);
    EXPECT_NEAR(InfoValue(whole.out, "true_peak_dbtp"), reference.truePeakDb, 0.3);

    // 0.2 to 1.9 s lies inside the quiet first 2 s of quiet_loud.wav.
    const CommandResult quiet = runCli({ "info", source, "--start", "00:00.200", "--end", "00:01.900" });
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    const FfmpegLoudness quietReference = measureWithFfmpeg(source, 0.2, 1.9);
    EXPECT_NEAR(InfoValue(quiet.out, "loudness_lufs"), quietReference.lufs, 0.3);
    EXPECT_NEAR(InfoValue(quiet.out, "true_peak_dbtp"), quietReference.truePeakDb, 0.3);
    // The quiet part must be at least 10 LU under the whole file, which its loud end dominates.
    EXPECT_LT(InfoValue(quiet.out, "loudness_lufs"), InfoValue(whole.out, "loudness_lufs") - 10);
}

TEST_F(CliLoudnessTest, ANormalisedCutReachesEachTarget)
{
    for (const char* target : { "-9", "-14", "-16", "-23" }) {
        SCOPED_TRACE(target);
        const std::string out
            = Cut("tone.wav", std::string("normalised") + target + ".mp3", { "--loudness", target });
        // Measured from 0.5 to 3.5 s, well inside the 4 s cut, with 0.5 LU of tolerance for each
        // target.
        EXPECT_NEAR(measureWithFfmpeg(out, 0.5, 3.5).lufs, std::stod(target), 0.5);
    }
}

TEST_F(CliLoudnessTest, TheLimiterHoldsALoudSongUnderTheCeilingAndLeavesTheQuietPartAlone)
{
    // Only --no-limit differs between the two cuts, so any difference between them is the
    // limiter's doing.
    const std::string limited = Cut("quiet_loud.wav", "limited.mp3", { "--gain", "12" });
    const std::string clipped = Cut("quiet_loud.wav", "clipped.mp3", { "--gain", "12", "--no-limit" });
    // The limited file must stay at or under -1 dBTP. The unlimited one must go over 0, which
    // proves the +12 dB really overdrives the loud part.
    EXPECT_LE(measureWithFfmpeg(limited).truePeakDb, -1.0);
    EXPECT_GT(measureWithFfmpeg(clipped).truePeakDb, 0.0);
    // The quiet part, 20 dB under the ceiling even raised, keeps its gain.
    EXPECT_NEAR(measureWithFfmpeg(limited, 0.5, 1.8).lufs, measureWithFfmpeg(clipped, 0.5, 1.8).lufs, 0.1);
}

TEST_F(CliLoudnessTest, AJoinBringsEveryFileToTheSameLoudness)
{
    // The two sources are far apart in level, so normalising has to raise one and lower the other.
    writeWav(file("soft.wav"), sine(440, 3, 44100, 2, 0.02));
    writeWav(file("loud.wav"), LoudSong(3, 0.7));
    const std::string out = file("joined.mp3");
    // 320 kbit/s: at 128 the encoder takes almost 1 dB off a pure tone.
    const CommandResult r = runCli({ "join", file("soft.wav"), file("loud.wav"), "-o", out, "--fade", "0",
        "--gap", "0", "--loudness", "-16", "--bitrate", "320", "--force" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With --gap 0 and --fade 0, the second file starts at 3 s. Each window keeps 0.3 s clear of
    // the start and end of its file.
    EXPECT_NEAR(measureWithFfmpeg(out, 0.3, 2.7).lufs, -16, 0.5);
    EXPECT_NEAR(measureWithFfmpeg(out, 3.3, 5.7).lufs, -16, 0.5);
}

} // namespace
