/*
 * Runs the cut command end to end and checks what it writes. Outputs are decoded with
 * decodeWithEngine and inspected with probe, covering length, tone positions, container, codec and
 * bit rate. CliCutTest builds one 70 s stepped-tone MP3 per suite in a static TempDir that every
 * test shares. Each test writes its outputs into its own m_dir, so the exact file names in that
 * folder can be checked. Other tests cover WAV layouts and a WMA source, output naming, odd file
 * names, and a source whose data ends before its declared length.
 */
#include "cli/cli_fixture.h"

#include "support/file_checks.h"
#include "support/scoped_env.h"
#include "support/short_files.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/tone_steps.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

using namespace zvtest;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// 70 s of MP3, a different tone every 10 s (300, 400, ... 900 Hz).
class CliCutTest : public ::testing::Test {
protected:
    // Runs once before the first test. The WAV holds seven 10 s steps, so source second t lies in
    // step floor(t / 10); for example, 44 s is step 4, at 700 Hz.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>();
        writeWav(s_dir->file("long.wav"), toneSteps({ 300, 400, 500, 600, 700, 800, 900 }, 10.0));
        makeMp3(s_dir->file("long.wav"), s_dir->file("long.mp3"));
    }
    // Releases the shared TempDir after the last test of the suite.
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::string longMp3() { return s_dir->file("long.mp3"); }

    // Built fresh for each test, so folder-name checks see only that test's outputs.
    TempDir m_dir;

private:
    // Null outside the span from SetUpTestSuite to TearDownTestSuite, so longMp3 is only valid
    // inside tests.
    static inline std::unique_ptr<TempDir> s_dir;
};

// The cut 00:30-01:00 of the long source holds 600, 700 and 800 Hz in turn.
void expectMiddleThirtySeconds(const Signal& out)
{
    // Step i of the cut starts at 10·i s, and the window 4.0 to 4.5 s into each step stays clear
    // of the tone changes. For i = 1 the window is 14.0 to 14.5 s into the cut, which is 44 s of
    // the source, at 700 Hz. The 250 to 950 Hz search range covers all seven tones.
    for (int i = 0; i < 3; ++i) {
        const double from = 10.0 * i + 4.0;
        EXPECT_NEAR(dominantHz(out.mono(from, from + 0.5), out.rate, 250, 950), 600 + 100 * i, 2)
            << "at " << from;
    }
}

TEST_F(CliCutTest, Mp3CutIsExactAndAtTheChosenBitRate)
{
    const std::string out = m_dir.file("out.mp3");
    const CommandResult r = runCli(
        { "cut", longMp3(), "-o", out, "--start", "00:30.000", "--end", "01:00.000", "--bitrate", "192" });
    // ASSERT stops the test before it decodes a file that may not exist.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");

    const Signal decoded = decodeWithEngine(out);
    // The decoded length must be within 2 ms of the 30 s between start and end.
    EXPECT_NEAR(decoded.seconds(), 30.0, 0.002);
    expectMiddleThirtySeconds(decoded);
    const Probe p = probe(out);
    EXPECT_EQ(p.formatName, "mp3");
    EXPECT_EQ(p.codec, "mp3");
    EXPECT_EQ(p.bitRate, 192000);
    // Only out.mp3 may remain: no temporary or side file after a success.
    EXPECT_EQ(folderNames(m_dir.path().string()), std::vector<std::string> { "out.mp3" });
}

TEST_F(CliCutTest, M4rCutIsAacInAnIpodContainer)
{
    // -o names out.mp3 but --format asks for m4r. The program is expected to write out.m4r instead
    // and print that path.
    const CommandResult r = runCli({ "cut", longMp3(), "-o", m_dir.file("out.mp3"), "--start", "00:30.000",
        "--end", "01:00.000", "--format", "m4r" });
    const std::string out = m_dir.file("out.m4r");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");

    const Probe p = probe(out);
    EXPECT_THAT(p.formatName, HasSubstr("mp4"));
    EXPECT_EQ(p.codec, "aac");
    // In MP4-family files, bytes 4 to 11 are the ftyp box type followed by the major brand.
    EXPECT_EQ(readBytes(out).substr(4, 8), "ftypM4A ");
    // AAC comes in frames of 1024 samples: the last one may be padded.
    EXPECT_GE(p.duration, 30.0 - 0.001);
    // Upper bound: 30 s plus one 1024-sample frame at 44100 Hz (about 23.2 ms), plus 1 ms of
    // slack.
    EXPECT_LE(p.duration, 30.0 + 1024.0 / 44100 + 0.001);
    EXPECT_EQ(folderNames(m_dir.path().string()), std::vector<std::string> { "out.m4r" });
}

TEST_F(CliCutTest, EveryWavLayoutAndWmaCut)
{
    struct Case {
        int bits;
        int channels;
        int rate;
    };
    std::vector<Case> cases;
    // 3 × 2 × 3 = 18 WAV layouts: 8, 16 and 24 bit, mono and stereo, and three rates.
    for (int bits : { 8, 16, 24 })
        for (int channels : { 1, 2 })
            for (int rate : { 22050, 44100, 48000 })
                cases.push_back({ bits, channels, rate });
    writeWav(m_dir.file("for-wma.wav"), toneSteps({ 440, 660 }, 1.0));
    // The WMA source is made by ffmpeg as wmav2 at 128 kbit/s. Its cut is expected to come out
    // stereo at 44100 Hz.
    makeWithFfmpeg(m_dir.file("for-wma.wav"), { "-c:a", "wmav2", "-b:a", "128k" }, m_dir.file("src.wma"));

    for (const Case& c : cases) {
        const std::string name
            = std::to_string(c.bits) + "bit-" + std::to_string(c.channels) + "ch-" + std::to_string(c.rate);
        writeWav(m_dir.file(name + ".wav"), toneSteps({ 440, 660 }, 1.0, c.rate, c.channels), c.bits);
    }
    // A bits value of 0 marks the WMA case: its name becomes src and its extension .wma.
    cases.push_back({ 0, 2, 44100 }); // the WMA source
    for (const Case& c : cases) {
        const std::string name = c.bits
            ? std::to_string(c.bits) + "bit-" + std::to_string(c.channels) + "ch-" + std::to_string(c.rate)
            : "src";
        const std::string source = m_dir.file(name + (c.bits ? ".wav" : ".wma"));
        SCOPED_TRACE(source);
        const std::string out = m_dir.file(name + "-cut.mp3");
        const CommandResult r
            = runCli({ "cut", source, "-o", out, "--start", "00:00.500", "--end", "00:01.500" });
        ASSERT_EQ(r.exitCode, 0) << r.err;

        const Signal decoded = decodeWithEngine(out);
        // The cut must keep the source's rate and channel count.
        EXPECT_EQ(decoded.rate, c.rate);
        EXPECT_EQ(decoded.channels, c.channels);
        EXPECT_NEAR(decoded.seconds(), 1.0, 0.002);
        EXPECT_NEAR(dominantHz(decoded.mono(0.1, 0.4), decoded.rate, 300, 800), 440, 2);
        EXPECT_NEAR(dominantHz(decoded.mono(0.6, 0.9), decoded.rate, 300, 800), 660, 2);
    }
}

// Names reach the encoders as names only: nothing in them is executed or read
// as an option or a protocol.
// Players go by the extension: the file written always ends in its format's.
TEST_F(CliCutTest, AnOutputNameGetsItsFormatsExtension)
{
    writeWav(m_dir.file("src.wav"), sine(440, 1.5));
    struct Case {
        std::string command;
        std::string format;
        std::string output;
        std::string written;
    };
    // output is the name given with -o, and written is the file expected. The format's extension
    // is added unless the name already has it, in any case, as ring.MP3 shows. For m4r, a .mp3
    // ending is replaced, while .wav is kept and extended. join takes no --format and writes .mp3.
    const Case cases[] = {
        { "cut", "mp3", "myring", "myring.mp3" },
        { "cut", "mp3", "ring.MP3", "ring.MP3" },
        { "cut", "mp3", "a.wav", "a.wav.mp3" },
        { "cut", "m4r", "myring", "myring.m4r" },
        { "cut", "m4r", "ring.mp3", "ring.m4r" },
        { "cut", "m4r", "b.wav", "b.wav.m4r" },
        { "join", "", "合并测试", "合并测试.mp3" },
        { "join", "", "c.wav", "c.wav.mp3" },
        { "join", "", "d.mp3", "d.mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.format + " " + c.output);
        const std::string output = m_dir.file(c.output);
        const CommandResult r = c.command == "cut"
            ? runCli({ "cut", m_dir.file("src.wav"), "-o", output, "--start", "00:00.000", "--end",
                "00:01.000", "--format", c.format })
            : runCli({ "join", m_dir.file("src.wav"), m_dir.file("src.wav"), "-o", output });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, m_dir.file(c.written) + "\n");
        EXPECT_TRUE(fs::is_regular_file(m_dir.file(c.written)));
        // When the name was changed, the literal name must not exist as well, so only one file is
        // written.
        if (c.written != c.output)
            EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(CliCutTest, StrangeNamesWorkAndExecuteNothing)
{
    // Relative names resolve in m_dir. The program is expected to print the absolute path, built
    // here from the working folder.
    const ScopedWorkingFolder workingFolder(m_dir.path().string());
    const std::string folder = fs::current_path().string();
    struct Case {
        std::string source;
        std::string output;
        std::string format;
    };
    // The names carry shell substitutions, quotes, a leading dash, a colon that reads like a time,
    // and non-ASCII text. If any name passed through a shell, PWNED would appear in the working
    // folder.
    const std::vector<Case> cases {
        { "$(touch PWNED).wav", "$(touch PWNED).mp3", "mp3" },
        { "`touch PWNED`.wav", "`touch PWNED` b.m4r", "m4r" },
        { "it's \"quoted\".wav", "say \"hi\" it's.mp3", "mp3" },
        { "-lead.wav", "-lead.mp3", "mp3" },
        { "10:30.wav", "10:30.m4r", "m4r" },
        { "铃声 源.wav", "[铃]铃声.mp3", "mp3" },
    };
    const Signal tone = sine(440, 1.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.output);
        writeWav(c.source, tone);
        // -- ends the options, so -lead.wav is read as the source. -o comes first and takes
        // -lead.mp3 as its value.
        const CommandResult r = runCli({ "cut", "-o", c.output, "--start", "00:00.000", "--end", "00:01.000",
            "--format", c.format, "--", c.source });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, folder + "/" + c.output + "\n");
        EXPECT_NEAR(decodeWithEngine(c.output).seconds(), 1.0, 0.03);
        EXPECT_FALSE(fs::exists("PWNED"));
        // After case k (counting from 1) the folder holds k sources and k outputs, 2k names in
        // all. &c - cases.data() is the zero-based index of c.
        EXPECT_EQ(folderNames(folder).size(), 2 * (&c - cases.data() + 1)) << "a stray file";
    }
}

} // namespace

namespace {

// A cut-off download: the container says 4 s, the data holds about 1.9 s.
TEST(CliShortSourceTest, ACutPastTheRealEndWritesWhatExistsAndSaysSoOneFromBeyondItWritesNothing)
{
    TempDir dir;
    writeWav(dir.file("whole.wav"), sine(660, 4.0));
    makeCutOffM4a(dir.file("whole.wav"), dir.file("short.m4a"), 0.5);
    // The real end is measured by decoding. The asserts pin it between 1.5 and 2.5 s, so the start
    // and end times below fall on the intended sides of it.
    const double realEnd = decodeWithEngine(dir.file("short.m4a")).seconds();
    ASSERT_GT(realEnd, 1.5);
    ASSERT_LT(realEnd, 2.5);
    // Formats milliseconds as 00:SS.mmm; for example, 1937 ms gives 00:01.937, with %06.3f padding
    // the seconds to two digits.
    const auto timeText = [](double ms) {
        char text[16];
        std::snprintf(text, sizeof text, "00:%06.3f", ms / 1000);
        return std::string(text);
    };
    // The message is expected to give the real end rounded down to whole milliseconds.
    const std::string endText = timeText(std::floor(realEnd * 1000));

    // Start 1 s lies before the real end and end 3.5 s after it. The cut must exit with 0, warn on
    // stderr, and hold realEnd - 1 s of audio, within 50 ms.
    const CommandResult past = runCli({ "cut", dir.file("short.m4a"), "-o", dir.file("past.mp3"), "--start",
        "00:01.000", "--end", "00:03.500" });
    EXPECT_EQ(past.exitCode, 0) << past.err;
    EXPECT_THAT(past.err, HasSubstr("源文件在 " + endText + " 处提前结束，只剪切到这里（"));
    EXPECT_NEAR(decodeWithEngine(dir.file("past.mp3")).seconds(), realEnd - 1.0, 0.05);

    // Two starts at or past the real end: 2.5 s, and the real end rounded up to the next
    // millisecond. Both must exit with 1 and write no file.
    for (const std::string& start : { std::string("00:02.500"), timeText(std::ceil(realEnd * 1000)) }) {
        SCOPED_TRACE(start);
        const CommandResult beyond = runCli({ "cut", dir.file("short.m4a"), "-o", dir.file("beyond.mp3"),
            "--start", start, "--end", "00:03.500" });
        EXPECT_EQ(beyond.exitCode, 1);
        EXPECT_THAT(beyond.err, HasSubstr("源文件在 " + endText + " 处提前结束，“开始时间”不在它之前"));
        EXPECT_FALSE(fs::exists(dir.file("beyond.mp3")));
    }
}

} // namespace
