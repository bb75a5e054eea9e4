/*
 * Runs the command line under different language settings and checks that its messages come out in
 * the expected language. The first test writes a source WAV, an output file that already exists,
 * and two preference folders (one set to Chinese, one to English). It then runs each case with six
 * environment variables set afresh and checks the exit code and the text on standard error. The
 * second test forces English and checks the help text.
 */
#include "cli/cli_fixture.h"

#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zvtest;
using ::testing::HasSubstr;

// The terminal's languages choose Chinese or English; the window's language
// preference overrides them, for the command line as well, and
// ZELVORA_LANGUAGE overrides that for one run.
TEST(CliLanguageTest, ErrorsAndUsageReadInTheUsersLanguage)
{
    TempDir dir;
    const std::string src = dir.file("src.wav");
    writeWav(src, sine(440, 1.0));
    const std::string taken = dir.file("taken.mp3");
    // The output already exists, so a cut onto it without --force is refused with exit 1, which
    // gives a third kind of message to check.
    std::ofstream(taken) << "kept";
    std::filesystem::create_directories(dir.file("zh"));
    std::filesystem::create_directories(dir.file("en"));
    std::ofstream(dir.file("zh/qxzelvora.ini")) << "[MainForm]\nLanguage=zh\n";
    // Section and key are lower case here but mixed case in the Chinese file, so the "en" cases
    // only pass if the preference is read regardless of case.
    std::ofstream(dir.file("en/qxzelvora.ini")) << "[mainform]\nlanguage=en\n";
    const std::vector<std::string> cutOverTaken { "cut", src, "-o", taken, "--start", "00:00.000", "--end",
        "00:00.500" };

    struct Case {
        std::string language, lang, config, run; // LANGUAGE, LANG, the preferences' folder, ZELVORA_LANGUAGE
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> expected; // on standard error
    };
    // Order of precedence, as the cases show. LANGUAGE beats LANG, and "fr:zh_TW" falls through fr
    // to Chinese. de_DE and C fall back to English. The preferences folder beats LANGUAGE, and
    // ZELVORA_LANGUAGE beats the preferences.
    const std::vector<Case> cases {
        { "zh_CN", "en_US.UTF-8", "", "", { "frob" }, 2,
            { "未知的命令：frob\n", "用法：zelvora-cli info SOURCE" } },
        { "en_US", "zh_CN.UTF-8", "", "", { "frob" }, 2,
            { "Unknown command: frob\n", "Usage: zelvora-cli info SOURCE" } },
        { "", "de_DE.UTF-8", "", "", { "info", src, "--loud" }, 2, { "Unknown option: --loud\n" } },
        { "fr:zh_TW", "", "", "", { "info", src, "--loud" }, 2, { "未知的选项：--loud\n" } },
        { "", "C", "", "", cutOverTaken, 1,
            { "\"" + taken + "\" already exists. Add --force to overwrite it." } },
        { "en_US", "", "zh", "", cutOverTaken, 1,
            { "文件“" + taken + "”已经存在。要覆盖它，请加上 --force。" } },
        { "zh_CN", "", "en", "", { "cut", src, "-o", taken, "--start", "00:00.000" }, 2,
            { "Missing end time (--end)\n" } },
        { "zh_CN", "", "zh", "en", { "frob" }, 2, { "Unknown command: frob\n" } },
        { "en", "", "en", "zh", { "frob" }, 2, { "未知的命令：frob\n" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("LANGUAGE=" + c.language + " LANG=" + c.lang + " preferences: " + c.config
            + " ZELVORA_LANGUAGE=" + c.run);
        const ScopedEnv run("ZELVORA_LANGUAGE", c.run);
        const ScopedEnv language("LANGUAGE", c.language);
        // LC_ALL and LC_MESSAGES are blanked so that values from the tester's shell cannot decide
        // a case ahead of LANGUAGE and LANG.
        const ScopedEnv all("LC_ALL", "");
        const ScopedEnv messages("LC_MESSAGES", "");
        const ScopedEnv lang("LANG", c.lang);
        // When there are no preferences, this points at dir/none, a folder that is never created,
        // so no preferences file can be found.
        const ScopedEnv config("XDG_CONFIG_HOME", dir.file(c.config.empty() ? "none" : c.config));
        const CommandResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        for (const std::string& text : c.expected)
            EXPECT_THAT(r.err, HasSubstr(text));
    }
}

TEST(CliLanguageTest, HelpInEnglish)
{
    const ScopedEnv language("ZELVORA_LANGUAGE", "en");
    const CommandResult r = runCli({ "--help" });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr("Usage:\n  zelvora-cli info SOURCE [--start TIME] [--end TIME]\n"));
    // The join's defaults go into the English text as into the Chinese.
    EXPECT_THAT(r.out, HasSubstr("0 to 60 seconds, default 0.5\n"));
    // The second default, -0.5, is negative, so the check looks for it in the middle of its line
    // rather than at the end.
    EXPECT_THAT(r.out, HasSubstr("default -0.5; below 0"));
}
