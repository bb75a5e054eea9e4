#include "base/translation.h"
#include "base/ui_language.h"
#include "support/command.h"
#include "support/language_scope.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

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
        EXPECT_EQ(ChooseLanguage(c.languages, c.preference), c.expected) << list << "/ " << c.preference;
    }
}

TEST(UiLanguageTest, EnvironmentListsLanguageThenTheMessagesLocale)
{
    const ScopedEnv languages("LANGUAGE", "fr:zh_CN::de");
    const ScopedEnv all("LC_ALL", "");
    const ScopedEnv messages("LC_MESSAGES", "en_US.UTF-8");
    const ScopedEnv lang("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(EnvironmentUiLanguages(), (std::vector<std::string> { "fr", "zh_CN", "de", "en_US.UTF-8" }));
}

// A catalogue compiled by msgfmt, as the build compiles po/en.po.
std::string compileCatalogue(TempDir& dir, const std::string& entries)
{
    std::ofstream(dir.file("test.po"))
        << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        << entries;
    const CommandResult r = runCommand({ "msgfmt", "-o", dir.file("test.mo"), dir.file("test.po") });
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
    EXPECT_EQ(Tr("从 %s 到 %s", std::string("a"), "b"), "to b from a, 100%");
    // A text the catalogue lacks, or has only in a context, stays Chinese.
    EXPECT_STREQ(Tr("合并"), "合并");
    EXPECT_EQ(Tr("%s：%s（否）", "问", std::string_view("答")), "问：答（否）");

    SetLanguage(TLanguage::Chinese, catalogue);
    EXPECT_STREQ(Tr("剪切"), "剪切");
    EXPECT_EQ(Tr("从 %s 到 %s", std::string("a"), "b"), "从 a 到 b");
}

TEST(TranslationTest, WithoutAReadableCatalogueTextsStayChinese)
{
    TempDir dir;
    std::ofstream(dir.file("broken.mo")) << "not a catalogue";
    for (const std::string& file : { dir.file("missing.mo"), dir.file("broken.mo") }) {
        EXPECT_FALSE(SetLanguage(TLanguage::English, file)) << file;
        EXPECT_EQ(CurrentLanguage(), TLanguage::Chinese) << file;
        EXPECT_STREQ(Tr("剪切"), "剪切") << file;
    }
}

TEST(TranslationTest, TheShippedCatalogueLoads)
{
    const LanguageScope english(TLanguage::English);
    EXPECT_EQ(CurrentLanguage(), TLanguage::English);
}

} // namespace
