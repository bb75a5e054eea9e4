/*
 * Checks what the command-line program tells its user: the --help text, the `info` report, and the
 * refusal of command lines that cannot run. Help and refusals are matched by substrings. The info
 * cases compare the start of stdout with an exact text. Every refusal must exit with 2, give its
 * own message and the usage heading on stderr, and print nothing to stdout. Afterwards the temp
 * folder must hold only the source, so no refused cut wrote a file.
 */
#include "cli/cli_fixture.h"

#include "support/file_checks.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zvtest;
using ::testing::HasSubstr;

TEST(CliUsageTest, HelpDescribesBothCommands)
{
    const CommandResult r = runCli({ "--help" });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr("zelvora-cli info SOURCE"));
    EXPECT_THAT(r.out, HasSubstr("zelvora-cli cut SOURCE -o OUTPUT --start TIME --end TIME"));
    EXPECT_THAT(r.out, HasSubstr("--eq-preset"));
    // The newline right after `sources` checks that the help shows it with no arguments.
    EXPECT_THAT(r.out, HasSubstr("zelvora-cli sources\n"));
}

TEST(CliUsageTest, InfoTellsLengthRateChannelsFormatLosslessAndLoudness)
{
    TempDir dir;
    writeWav(dir.file("a.wav"), sine(440, 2.5, 48000, 1));
    writeWav(dir.file("b.wav"), sine(440, 1.0, 44100, 2));
    // The second case reads an MP3 made from the stereo WAV, so `info` is checked on a compressed
    // file as well.
    makeMp3(dir.file("b.wav"), dir.file("b.mp3"));

    struct Case {
        std::string file;
        std::string expected;
    };
    // A half-scale 440 Hz sine in one channel: a mean square of 1/8 is
    // -9.03 dB, -0.691 makes it LUFS, and K-weighting leaves 440 Hz alone.
    for (const Case& c : { Case { "a.wav",
                               "length_ms: 2500\nrate: 48000\nchannels: 1\nformat: wav\nlossless: no\n"
                               "loudness_lufs: -9.7\ntrue_peak_dbtp: -6.0\n" },
             Case { "b.mp3",
                 "length_ms: 1000\nrate: 44100\nchannels: 2\nformat: mp3\nlossless: "
                 "mp3\nloudness_lufs: " } }) {
        const CommandResult r = runCli({ "info", dir.file(c.file) });
        EXPECT_EQ(r.exitCode, 0) << c.file << ": " << r.err;
        // Only a prefix is compared. The MP3 text stops right after `loudness_lufs: `, leaving its
        // value free. The WAV text covers the whole report, including a true peak of -6.0 dBTP,
        // since 20·log10(0.5) ≈ -6.02.
        EXPECT_EQ(r.out.substr(0, c.expected.size()), c.expected);
        // The MP3 expected text ends before this line, so this check is what requires the true
        // peak there; the leading newline makes it start a line.
        EXPECT_THAT(r.out, HasSubstr("\ntrue_peak_dbtp: "));
    }
}

// Every command line that cannot run exits with 2, says why and writes nothing.
TEST(CliUsageTest, BadCommandLinesExitWith2)
{
    TempDir dir;
    const std::string src = dir.file("src.wav");
    writeWav(src, sine(440, 2.0));
    const std::string out = dir.file("out.mp3");
    // A complete, runnable cut; `with` appends options to it, so each such case breaks the line in
    // one place only.
    const std::vector<std::string> cut { "cut", src, "-o", out, "--start", "00:00.000", "--end",
        "00:01.000" };
    // `extra` comes by value and `cut` is copied, so the base command stays the same for every
    // case.
    const auto with = [&cut](std::vector<std::string> extra) {
        std::vector<std::string> args = cut;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Messages are matched as substrings, so several cases give only the start of the text. The
    // cases include an empty source name, a repeated option, an option with no value, a
    // hexadecimal number, and `--eq` with nine values or with 16 among ten.
    const std::vector<Case> cases {
        { {}, "缺少命令" },
        { { "split", src }, "未知的命令：split" },
        { { "info" }, "缺少源文件" },
        { { "info", src, src }, "只能给出一个源文件" },
        { { "info", "" }, "源文件名为空" },
        { { "cut", "", "-o", out, "--start", "00:00.000", "--end", "00:01.000" }, "源文件名为空" },
        { { "sources", src }, "sources 不带参数，多余的参数：" + src },
        { { "cut", src, "--start", "00:00.000", "--end", "00:01.000" }, "缺少输出文件（--output）" },
        { { "cut", src, "-o", out, "--end", "00:01.000" }, "缺少开始时间（--start）" },
        { { "cut", src, "-o", out, "--start", "1:30", "--end", "00:01.000" }, "选项 --start 的时间无效" },
        { { "cut", src, "-o", out, "--start", "00:00.000", "--end", "00:0x.000" }, "选项 --end 的时间无效" },
        { with({ "--format", "ogg" }), "输出格式必须是 mp3 或 m4r" },
        { with({ "--bitrate", "100" }), "比特率必须是" },
        { with({ "--bitrate", "128k" }), "选项 --bitrate 的值不是数字" },
        { with({ "--gain", "21" }), "音量增益必须在 -20 到 20 分贝之间" },
        { with({ "--tempo", "-60" }), "速度变化必须在 -50 到 100 之间" },
        { with({ "--fade-in", "61" }), "选项 --fade-in 的淡变时长必须在 0 到 60 秒之间" },
        { with({ "--fade-out", "abc" }), "选项 --fade-out 的值不是数字" },
        { with({ "--fade-in", "0x1E" }), "选项 --fade-in 的值不是数字" },
        { with({ "--eq", "1,2,3,4,5,6,7,8,9" }), "选项 --eq 需要 10 个" },
        { with({ "--eq", "0,0,0,0,16,0,0,0,0,0" }), "选项 --eq 需要 10 个" },
        { with({ "--eq", "0,0,0,0,0,0,0,0,0,0", "--eq-preset", src }), "--eq 和 --eq-preset 只能用一个" },
        { with({ "--gain" }), "选项 --gain 缺少值" },
        { with({ "--loud" }), "未知的选项：--loud" },
        { with({ "--gain", "1", "--gain", "2" }), "选项 --gain 只能给出一次" },
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        // The joined arguments name the failing case in the test output.
        SCOPED_TRACE(line);
        const CommandResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_THAT(r.err, HasSubstr("用法："));
        EXPECT_EQ(r.out, "");
    }
    // Several cases aim at out.mp3; finding only src.wav shows that none of them created it.
    EXPECT_EQ(folderNames(dir.path().string()), std::vector<std::string> { "src.wav" });
}
