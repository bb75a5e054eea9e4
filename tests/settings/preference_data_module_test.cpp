/*
 * Tests TPreferenceDataModule, an INI-backed store addressed by paths such as "Section\\key". Each
 * test works in its own temporary folder. A test either seeds the file with writeIni before
 * building a store, or starts with no file at all. The tests expect that writes reach the file
 * only when the store is destroyed. They also cover how paths split into section and key, which
 * stored texts count as integers, what happens with entries that were never read and with a
 * read-only file, how strings round-trip, and how DefaultPreferencesPath picks its folder from the
 * environment.
 */
#include "settings/preference_data_module.h"
#include "support/file_checks.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Compares the whole file byte for byte, so the empty file after a first run counts as a real
// result.
std::string readFile(const fs::path& path)
{
    return zvtest::readBytes(path.string());
}

class Preferences : public ::testing::Test {
protected:
    // In a folder that does not exist yet: the store creates it.
    std::string iniPath() const { return (m_dir.path() / "config" / "qxzelvora.ini").string(); }
    // Creates the missing "config" folder first so the store finds the seeded file when it is
    // constructed.
    void writeIni(const std::string& text) const
    {
        fs::create_directories(m_dir.path() / "config");
        std::ofstream(iniPath(), std::ios::binary) << text;
    }

    zvtest::TempDir m_dir;
};

// With no file, reads return the caller's defaults. Once the store is gone, an empty file exists
// at a path whose folder did not exist before.
TEST_F(Preferences, FirstRunReadsDefaultsAndLeavesAnEmptyFile)
{
    {
        TPreferenceDataModule prefs(iniPath());
        EXPECT_EQ(prefs.ReadPrefInteger("EqDefault\\f70", 0), 0);
        EXPECT_EQ(prefs.ReadPrefInteger("EqDefault\\f180", 7), 7);
    }
    ASSERT_TRUE(fs::exists(iniPath()));
    EXPECT_EQ(readFile(iniPath()), "");
}

TEST_F(Preferences, WritesReachTheFileOnlyWhenTheStoreEnds)
{
    {
        TPreferenceDataModule prefs(iniPath());
        for (int f : { 70, 180, 320 })
            prefs.WritePrefInteger("EqDefault\\f" + std::to_string(f), f / 10 - 10);
        prefs.WritePrefInteger("plain", 42);
        // The written values are held in memory: the file is still absent, yet the read below
        // already sees -3 (70 / 10 - 10).
        EXPECT_FALSE(fs::exists(iniPath()));
        EXPECT_EQ(prefs.ReadPrefInteger("EqDefault\\f70", 99), -3);
    }
    const std::string text = readFile(iniPath());
    EXPECT_NE(text.find("[EqDefault]"), std::string::npos) << text;
    // 180 / 10 - 10 gives 8. In the same way 320 gives 22, which is checked after reopening.
    EXPECT_NE(text.find("f180=8"), std::string::npos) << text;
    EXPECT_NE(text.find("[preference]"), std::string::npos) << text;

    TPreferenceDataModule again(iniPath());
    EXPECT_EQ(again.ReadPrefInteger("EqDefault\\f70", 99), -3);
    EXPECT_EQ(again.ReadPrefInteger("EqDefault\\f180", 99), 8);
    EXPECT_EQ(again.ReadPrefInteger("EqDefault\\f320", 99), 22);
    // A path with no backslash was written into the [preference] section, so it reads back under
    // that section's name.
    EXPECT_EQ(again.ReadPrefInteger("preference\\plain", 99), 42);
}

TEST_F(Preferences, PathsSplitAtTheLastBackslashAndIgnoreCase)
{
    writeIni("[EqDefault]\nf70=5\n[a\\b]\nc=6\n[preference]\nkey=7\n");
    TPreferenceDataModule prefs(iniPath());
    // The path splits at its last backslash, so "a\\b\\c" means section "a\\b" and key "c".
    // Leading backslashes are dropped, and a bare key means [preference]. Case is ignored. "f70"
    // alone is looked for in [preference], where it is missing, so it reads as the default.
    const std::pair<const char*, int> cases[] = {
        { "EqDefault\\f70", 5 },
        { "EQDEFAULT\\F70", 5 },
        { "\\\\EqDefault\\f70", 5 },
        { "a\\b\\c", 6 },
        { "key", 7 },
        { "\\key", 7 },
        { "Preference\\KEY", 7 },
        { "f70", -1 },
        { "EqDefault\\f180", -1 },
    };
    for (const auto& [path, value] : cases)
        EXPECT_EQ(prefs.ReadPrefInteger(path, -1), value) << path;
}

TEST_F(Preferences, StoredTextsThatAreNotIntegers)
{
    writeIni("[s]\nempty=\nspaced = 12 \nplus=+4\nminus=-15\nword=abc\nhalf=1.5\nhuge=99999999999\n");
    TPreferenceDataModule prefs(iniPath());
    // An empty value reads as 0. Blanks around the number and a leading plus sign are accepted.
    // Words, fractions and values beyond int range all give the default.
    const std::pair<const char*, int> cases[] = {
        { "s\\empty", 0 },
        { "s\\spaced", 12 },
        { "s\\plus", 4 },
        { "s\\minus", -15 },
        { "s\\word", -1 },
        { "s\\half", -1 },
        { "s\\huge", -1 },
    };
    for (const auto& [path, value] : cases)
        EXPECT_EQ(prefs.ReadPrefInteger(path, -1), value) << path;
}

TEST_F(Preferences, ExistingEntriesSurviveRunsThatDoNotReadThem)
{
    writeIni("[EqDefault]\nf70=5\n");
    {
        // A store that only opens the file, and one that only writes another key, must both keep
        // f70=5 when they save.
        TPreferenceDataModule unused(iniPath());
    }
    {
        TPreferenceDataModule writeOnly(iniPath());
        writeOnly.WritePrefInteger("EqDefault\\f180", 6);
    }
    TPreferenceDataModule prefs(iniPath());
    EXPECT_EQ(prefs.ReadPrefInteger("EqDefault\\f70", 0), 5);
    EXPECT_EQ(prefs.ReadPrefInteger("EqDefault\\f180", 0), 6);
}

TEST_F(Preferences, ReadOnlyFileIsNotWritten)
{
    writeIni("[EqDefault]\nf70=5\n");
    // All write bits are removed. The expectation is that the write of 9 is dropped and the file
    // keeps its exact bytes.
    fs::permissions(iniPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        TPreferenceDataModule prefs(iniPath());
        prefs.WritePrefInteger("EqDefault\\f70", 9);
    }
    EXPECT_EQ(readFile(iniPath()), "[EqDefault]\nf70=5\n");
}

TEST_F(Preferences, TextsComeBackAsWrittenAndStayOnOneLineEach)
{
    const std::string texts[] = {
        "/home/用户/音乐/我的 铃声",
        "",
        " blanks at both ends ",
        "\"quoted\"",
        "key=value; # not a comment",
        "[Section]",
        "two\nlines\r\nand a\ttab",
        "C:\\back\\slash\\x41",
        std::string("nul\0inside", 10),
        "<<<END",
    };
    {
        TPreferenceDataModule prefs(iniPath());
        for (std::size_t i = 0; i < std::size(texts); ++i)
            prefs.WritePrefString("Texts\\k" + std::to_string(i), texts[i]);
        prefs.WritePrefInteger("Texts\\after", 7);
        EXPECT_EQ(prefs.ReadPrefString("Texts\\k0", "-"), texts[0]);
    }
    const std::string file = readFile(iniPath());
    // One section header, one line per text and one line for "after": 1 + 10 + 1 = 12 newlines. So
    // any newlines inside the texts must be escaped in the file.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1 + static_cast<long>(std::size(texts)) + 1)
        << file;
    TPreferenceDataModule prefs(iniPath());
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(prefs.ReadPrefString("Texts\\k" + std::to_string(i), "-"), texts[i]) << i;
    EXPECT_EQ(prefs.ReadPrefInteger("Texts\\after", 0), 7);
    EXPECT_EQ(prefs.ReadPrefString("Texts\\missing", "default"), "default");
}

TEST_F(Preferences, HandWrittenTextsReadAsTheyStand)
{
    // Hand-written values: the unquoted value loses its outer blanks, backslashes stay literal (so
    // "\n" is not a newline), and surrounding quotes are removed while the blanks inside them are
    // kept.
    writeIni("[s]\nfolder = /home/me/Music \nwin=C:\\x\\new\nquoted=\"  padded  \"\n");
    TPreferenceDataModule prefs(iniPath());
    EXPECT_EQ(prefs.ReadPrefString("s\\folder", ""), "/home/me/Music");
    EXPECT_EQ(prefs.ReadPrefString("s\\win", ""), "C:\\x\\new");
    EXPECT_EQ(prefs.ReadPrefString("s\\quoted", ""), "  padded  ");
}

TEST(PreferencesPath, FollowsXdgConfigHome)
{
    {
        zvtest::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/zv-config");
        // A set XDG_CONFIG_HOME is used directly as the folder for the ini file.
        EXPECT_EQ(DefaultPreferencesPath(), "/tmp/zv-config/qxzelvora.ini");
    }
    zvtest::ScopedEnv home("HOME", "/home/someone");
    // An empty XDG_CONFIG_HOME counts as unset, so the path falls back to HOME plus ".config".
    zvtest::ScopedEnv config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(DefaultPreferencesPath(), "/home/someone/.config/qxzelvora.ini");
}

} // namespace
