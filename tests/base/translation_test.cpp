/*
 * Checks language choice and translation. ChooseLanguage and EnvironmentUiLanguages pick Chinese
 * or English from the locale list and a stored preference. The catalogue tests compile a small
 * catalogue with msgfmt, switch to English with SetLanguage, and check that Tr and TrPlural
 * reorder values, pick plural forms and fall back to the Chinese source text. Choosing Chinese, or
 * failing to load a catalogue, leaves every text as written. The last test runs messages from
 * other parts of the program in both languages.
 */
#include "base/app_error.h"
#include "base/time_text.h"
#include "base/translation.h"
#include "base/ui_language.h"
#include "jobs/job_host.h"
#include "recorder/record_messages.h"
#include "support/command.h"
#include "support/language_scope.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace zvtest;

namespace {

TEST(UiLanguageTest, ChineseToChineseReadersEnglishToEveryoneElse)
{
    struct Case {
        std::vector<std::string> languages;
        std::string preference;
        TLanguage expected;
    };
    const Case cases[] {
        { { "zh_CN.UTF-8" }, "auto", TLanguage::Chinese },
        { { "zh-Hant-TW", "en" }, "auto", TLanguage::Chinese },
        { { "fr_FR", "ZH_tw" }, "auto", TLanguage::Chinese }, // Chinese before English: read Chinese
        { { "en_GB.UTF-8", "zh_CN" }, "auto", TLanguage::English }, // English wanted first
        { { "de_DE.UTF-8" }, "auto", TLanguage::English }, { { "C" }, "auto", TLanguage::English },
        { {}, "auto", TLanguage::English }, { {}, "", TLanguage::English },
        { { "zh_CN" }, "en", TLanguage::English }, { { "de_DE" }, "zh", TLanguage::Chinese },
        { { "zh_CN" }, "fr", TLanguage::Chinese }, // an unknown preference reads as auto
    };
    for (const Case& c : cases) {
        std::string list;
        for (const std::string& language : c.languages)
            list += language + " ";
        // A preference of en or zh wins; otherwise the first entry that is Chinese or English
        // decides, matched without regard to case, script, region or encoding, and a list with
        // neither gives English.
        EXPECT_EQ(ChooseLanguage(c.languages, c.preference), c.expected) << list << "/ " << c.preference;
    }
}

TEST(UiLanguageTest, EnvironmentListsLanguageThenTheMessagesLocale)
{
    const ScopedEnv languages("LANGUAGE", "fr:zh_CN::de");
    const ScopedEnv all("LC_ALL", "");
    const ScopedEnv messages("LC_MESSAGES", "en_US.UTF-8");
    const ScopedEnv lang("LANG", "ja_JP.UTF-8");
    // LANGUAGE is split on colons with empty entries dropped; LC_MESSAGES follows because LC_ALL
    // is empty, and LANG does not appear.
    EXPECT_EQ(EnvironmentUiLanguages(), (std::vector<std::string> { "fr", "zh_CN", "de", "en_US.UTF-8" }));
}

// A catalogue compiled by msgfmt, as the build compiles po/en.po.
std::string compileCatalogue(TempDir& dir, const std::string& entries)
{
    // The header declares UTF-8 and a two-form plural rule, so msgfmt accepts the Chinese ids and
    // TrPlural has forms to choose from.
    std::ofstream(dir.file("test.po"))
        << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        << "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
        << entries;
    const CommandResult r = runCommand({ "msgfmt", "-o", dir.file("test.mo"), dir.file("test.po") });
    // EXPECT is used because this helper returns a value, and the callers' ASSERT on SetLanguage
    // stops a test whose catalogue failed to compile.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return dir.file("test.mo");
}

TEST(TranslationTest, EnglishComesFromTheCatalogueWithValuesInItsOrder)
{
    TempDir dir;
    const std::string catalogue = compileCatalogue(dir,
        "msgid \"剪切\"\nmsgstr \"Cut\"\n\n"
        "#, c-format\nmsgid \"从 %s 到 %s\"\nmsgstr \"to %2$s from %1$s, 100%%\"\n\n"
        "msgctxt \"menu\"\nmsgid \"合并\"\nmsgstr \"Join\"\n");
    ASSERT_TRUE(SetLanguage(TLanguage::English, catalogue));
    EXPECT_EQ(CurrentLanguage(), TLanguage::English);
    EXPECT_STREQ(Tr("剪切"), "Cut");
    // The catalogue's %2$s and %1$s put the values in its own order, and %% becomes a single
    // percent sign.
    EXPECT_EQ(Tr("从 %s 到 %s", std::string("a"), "b"), "to b from a, 100%");
    // A text the catalogue lacks, or has only in a context, stays Chinese.
    EXPECT_STREQ(Tr("合并"), "合并");
    // A text missing from the catalogue still has its values filled in, given as a
    // std::string_view as well as a char pointer.
    EXPECT_EQ(Tr("%s：%s（否）", "问", std::string_view("答")), "问：答（否）");

    // With Chinese chosen, the same catalogue is ignored and values come out in source order.
    SetLanguage(TLanguage::Chinese, catalogue);
    EXPECT_STREQ(Tr("剪切"), "剪切");
    EXPECT_EQ(Tr("从 %s 到 %s", std::string("a"), "b"), "从 a 到 b");
}

TEST(TranslationTest, CountsTakeTheCataloguesFormForOneOrMore)
{
    TempDir dir;
    const std::string catalogue = compileCatalogue(dir,
        "#, c-format\nmsgid \"移除 %s 个文件\"\nmsgid_plural \"移除 %s 个文件\"\n"
        "msgstr[0] \"Remove %s file\"\nmsgstr[1] \"Remove %s files\"\n");
    ASSERT_TRUE(SetLanguage(TLanguage::English, catalogue));
    for (const auto& [count, english] :
        std::vector<std::pair<unsigned long, std::string>> { { 0, "Remove 0 files" }, { 1, "Remove 1 file" },
            { 2, "Remove 2 files" }, { 21, "Remove 21 files" } })
        EXPECT_EQ(TrPlural("移除 %s 个文件", count, std::to_string(count)), english);
    // A plural text is not a plain one, and a plain one has no plural forms.
    EXPECT_STREQ(Tr("移除 %s 个文件"), "移除 %s 个文件");

    SetLanguage(TLanguage::Chinese, catalogue);
    EXPECT_EQ(TrPlural("移除 %s 个文件", 1, "1"), "移除 1 个文件");
}

TEST(TranslationTest, WithoutAReadableCatalogueTextsStayChinese)
{
    TempDir dir;
    std::ofstream(dir.file("broken.mo")) << "not a catalogue";
    for (const std::string& file : { dir.file("missing.mo"), dir.file("broken.mo") }) {
        // A missing file or an unreadable one makes SetLanguage return false and leaves Chinese in
        // force, even though English was asked for.
        EXPECT_FALSE(SetLanguage(TLanguage::English, file)) << file;
        EXPECT_EQ(CurrentLanguage(), TLanguage::Chinese) << file;
        EXPECT_STREQ(Tr("剪切"), "剪切") << file;
    }
}

// A few of the core's messages, as the window and zelvora-cli show them, in
// each language: values in place, the program's line breaks kept.
TEST(TranslationTest, CoreMessagesInEachLanguage)
{
    // Returns the message of the AppError raised for a time text that cannot be read, so the error
    // text is checked in the current language.
    const auto timeError = [] {
        try {
            TimeTextToMs("1:xx");
        } catch (const AppError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    struct Case {
        TLanguage language;
        std::string time, question, recordError, latency, recordSource;
    };
    const Case cases[] {
        { TLanguage::Chinese, "“1:xx”不是有效的时间",
            "剪切完成，文件保存为：\r/m/a.mp3\r\r要打开文件所在目录吗？", "无法开始录音\n(错误代码: 3)",
            "延迟 42 ms", "找不到录音设备，无法进行录音！" },
        { TLanguage::English, "\"1:xx\" is not a valid time",
            "Cut finished. The file was saved as:\r/m/a.mp3\r\rOpen its folder?",
            "Cannot start recording\n(error code: 3)", "Latency 42 ms",
            "No recording device found; cannot record." },
    };
    for (const Case& c : cases) {
        const LanguageScope scope(c.language);
        EXPECT_EQ(timeError(), c.time);
        // The \r line breaks and the path are kept in both languages, and the title passed in is
        // already translated.
        EXPECT_EQ(CompletionQuestion(Tr("剪切完成"), "/m/a.mp3"), c.question);
        EXPECT_EQ(RecordErrorText(Tr("无法开始录音"), 3), c.recordError);
        // 0.0424 s is shown as 42 ms.
        EXPECT_EQ(LatencyText(0.0424), c.latency);
        EXPECT_STREQ(Tr(NoRecordSourceText), c.recordSource.c_str());
    }
}

} // namespace
