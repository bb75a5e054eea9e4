// zelvora-cli cut --bitrate source: the source's own frames, exact to the
// sample, or a refusal that says why and writes nothing.
#include "cli/cli_fixture.h"

#include "support/file_checks.h"
#include "support/pcm16.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zvtest;
using ::testing::HasSubstr;

namespace {

TEST(CliSourceQualityTest, CutHoldsTheSourcesSamplesBetweenThePoints)
{
    TempDir dir;
    writeWav(dir.file("tone.wav"), quadrature(440, 4.0));
    const std::string source = dir.file("tone.mp3");
    // Variable bitrate with an ID3v2 tag, so the copy has to deal with a tag and with frames of
    // varying size.
    ASSERT_EQ(runCommand({ "lame", "--quiet", "-V", "4", "--tt", "Tone", "--add-id3v2", dir.file("tone.wav"),
                             source })
                  .exitCode,
        0);

    const std::string out = dir.file("out.mp3");
    const CommandResult r = runCli(
        { "cut", source, "-o", out, "--start", "00:01.234", "--end", "00:02.999", "--bitrate", "source" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");

    // The points as the re-encoding cut takes them: whole samples, rounded down.
    const std::vector<std::int16_t> whole = zvtest::pcm16WithFfmpeg(source);
    // At 44100 frames a second, 1.234 s is 54419.4 frames and 2.999 s is 132255.9 frames, rounded
    // down to 54419 and 132255. Each frame is two interleaved 16-bit samples, hence the ×2.
    const std::vector<std::int16_t> want(whole.begin() + 54419 * 2, whole.begin() + 132255 * 2);
    // Exact equality: with source quality, not a single sample may differ from the decoded source.
    EXPECT_TRUE(zvtest::pcm16WithFfmpeg(out) == want);
    // Only the output is added; no temporary file is left beside it.
    EXPECT_EQ(
        folderNames(dir.path().string()), (std::vector<std::string> { "out.mp3", "tone.mp3", "tone.wav" }));
}

TEST(CliSourceQualityTest, M4aCutsToAnM4rOfItsOwnPackets)
{
    TempDir dir;
    writeWav(dir.file("tone.wav"), quadrature(440, 4.0));
    const std::string source = dir.file("tone.m4a");
    ASSERT_EQ(runCommand({ "ffmpeg", "-v", "error", "-nostdin", "-i", dir.file("tone.wav"), "-c:a", "aac",
                             "-b:a", "128k", source })
                  .exitCode,
        0);

    // The output is named out.mp3, but --format m4r makes the program write out.m4r instead, as
    // the next line expects.
    const CommandResult r = runCli({ "cut", source, "-o", dir.file("out.mp3"), "--start", "00:01.234",
        "--end", "00:02.999", "--format", "m4r", "--bitrate", "source" });
    const std::string out = dir.file("out.m4r");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    const Signal decoded = decodeWithEngine(out);
    // The same cut points give 132255 − 54419 = 77836 frames.
    EXPECT_EQ(decoded.frames(), 132255u - 54419u);
    const std::string bytes = readBytes(out);
    // Bytes 4 to 11 are the ftyp box name followed by the major brand "M4A ".
    EXPECT_EQ(bytes.substr(4, 8), "ftypM4A ");
    // Everything after the first "mdat" in the output occurs verbatim in the source, which shows
    // that the AAC packets were copied and not encoded again.
    EXPECT_NE(readBytes(source).find(bytes.substr(bytes.find("mdat") + 4)), std::string::npos);
}

TEST(CliSourceQualityTest, RefusesWhatItCannotCopyAndWritesNothing)
{
    TempDir dir;
    writeWav(dir.file("tone.wav"), sine(440, 2.0));
    makeMp3(dir.file("tone.wav"), dir.file("tone.mp3"));

    struct Case {
        std::string source;
        std::vector<std::string> more;
        std::string message;
    };
    // A WAV cannot be copied as MP3, and an MP3 cannot be copied as M4R. Any effect, here gain or
    // fade-in, would need re-encoding. Each case is refused with exit 1.
    const Case cases[] = {
        { "tone.wav", {}, "只有 MP3 源文件才能以原始音质剪切为 MP3" },
        { "tone.mp3", { "--format", "m4r" }, "只有 AAC 源文件（M4A、M4R、AAC）才能以原始音质剪切为 M4R" },
        { "tone.mp3", { "--gain", "3" },
            "原始音质不重新编码，不能同时使用音效（增益、变速、淡入淡出、均衡器）" },
        { "tone.mp3", { "--fade-in", "0.5" },
            "原始音质不重新编码，不能同时使用音效（增益、变速、淡入淡出、均衡器）" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> args { "cut", dir.file(c.source), "-o", dir.file("out.mp3"), "--start",
            "00:00.500", "--end", "00:01.500", "--bitrate", "source" };
        args.insert(args.end(), c.more.begin(), c.more.end());
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
    // After all four refusals the folder still holds only the two sources, so no partial out.mp3
    // was written.
    EXPECT_EQ(folderNames(dir.path().string()), (std::vector<std::string> { "tone.mp3", "tone.wav" }));

    // A join always encodes.
    const CommandResult join = runCli({ "join", dir.file("tone.mp3"), dir.file("tone.mp3"), "-o",
        dir.file("j.mp3"), "--bitrate", "source" });
    // For join, "--bitrate source" is a command-line error (exit 2), unlike cut's refusals, which
    // exit with 1.
    EXPECT_EQ(join.exitCode, 2);
}

} // namespace
