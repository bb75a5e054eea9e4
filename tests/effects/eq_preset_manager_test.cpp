/*
 * Tests TEqPresetManager's reading and writing of .zveq preset files, an INI-like text with an
 * [eq] section of f<centre Hz> band keys and a [desc] section with index and name. LoadPreset
 * matches sections and keys in any case. It keeps only whole band values within -15..15 and reads
 * anything else as 0. Index defaults to 100 and the name to the file's stem, and in English the
 * name comes from name[en] when present. SavePreset rewrites only the band keys and keeps the rest
 * of an existing file. ScanPresets fills an array from a folder's lower-case .zveq files, ordered
 * by file name.
 */
#include "effects/eq_preset_manager.h"

#include "base/app_error.h"
#include "effects/effect_constants.h"
#include "support/command.h"
#include "support/file_checks.h"
#include "support/language_scope.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zvtest;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

using Bands = std::array<int, 10>;

TEST(EqPresetManager, LoadKeepsInRangeValuesAndReadsEverythingElseAsDefault)
{
    struct Case {
        std::string name;
        std::string text;
        Bands bands;
        int index;
        std::string presetName;
    };
    // First case: keys in any case, blanks around '=' and a leading '+' are all accepted; f1000 is
    // band 4. Second: 20, -16, 40, "abc", 3.5, an empty value and an overflowing number all read
    // as 0, so only f12000=-3 (band 7) survives; index "x" and an empty name fall back to the
    // defaults.
    const std::vector<Case> cases {
        { "in range, any case", "[EQ]\nF70=-15\nf180 = 15\nf1000=+7\n[DESC]\nIndex=3\nNAME=Mine\n",
            { -15, 15, 0, 0, 7, 0, 0, 0, 0, 0 }, 3, "Mine" },
        { "out of range and unparsable",
            "[eq]\nf70=20\nf180=-16\nf320=40\nf600=abc\nf1000=3.5\nf3000=\n"
            "f6000=99999999999\nf12000=-3\n[desc]\nindex=x\nname=\n",
            { 0, 0, 0, 0, 0, 0, 0, -3, 0, 0 }, 100, "out of range and unparsable" },
        { "no keys", "This is not an INI file.\n", {}, 100, "no keys" },
        { "quoted name keeps its blank", "[desc]\nname=\"Loud vocal \"\n", {}, 100, "Loud vocal " },
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file's stem is the case's name, so a preset without a name shows its file name.
        const std::string file = dir.file(c.name + ".zveq");
        writeBytes(file, c.text);
        TEqPreset preset;
        // Load succeeds for any readable file, even one with no keys at all.
        ASSERT_TRUE(TEqPresetManager::LoadPreset(file, preset));
        EXPECT_EQ(preset.Bands, c.bands);
        EXPECT_EQ(preset.Index, c.index);
        EXPECT_EQ(preset.Name, c.presetName);
    }
}

TEST(EqPresetManager, EnglishNameIsShownInEnglishAndTheNameOtherwise)
{
    TempDir dir;
    const std::string both = dir.file("both.zveq");
    const std::string chineseOnly = dir.file("chinese.zveq");
    writeBytes(both, "[desc]\nname=流行\nname[en]=Pop\n");
    writeBytes(chineseOnly, "[desc]\nname=摇滚\n");
    const auto nameOf = [](const std::string& file) {
        TEqPreset preset;
        EXPECT_TRUE(TEqPresetManager::LoadPreset(file, preset));
        return preset.Name;
    };
    // Outside English the plain name is shown even when a name[en] exists.
    EXPECT_EQ(nameOf(both), "流行");
    LanguageScope english(TLanguage::English);
    EXPECT_EQ(nameOf(both), "Pop");
    // A preset without name[en] falls back to its plain name in English too.
    EXPECT_EQ(nameOf(chineseOnly), "摇滚");
}

TEST(EqPresetManager, LoadOfAMissingFileOrAFolderFailsAndLeavesTheRecord)
{
    TempDir dir;
    fs::create_directory(dir.file("folder.zveq"));
    // Aggregate order is Index, Name, Bands.
    TEqPreset preset { 5, "kept", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } };
    for (const std::string& file : { dir.file("gone.zveq"), dir.file("folder.zveq") }) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(TEqPresetManager::LoadPreset(file, preset));
        EXPECT_EQ(preset.Index, 5);
        EXPECT_EQ(preset.Name, "kept");
        EXPECT_EQ(preset.Bands, (Bands { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    }
}

TEST(EqPresetManager, SaveWritesOnlyTheBandsAndKeepsEverythingElseInTheFile)
{
    TempDir dir;
    const std::string file = dir.file("mine.zveq");
    writeBytes(file, "[desc]\nindex=3\nname=\"Loud vocal \"\n[EQ]\nF70=5\nextra=kept\n");
    const Bands bands { -15, -2, 0, 1, 2, 3, 4, 5, 6, 15 };
    // The passed index and name are not written; the file's own [desc] stays as it was.
    TEqPresetManager::SavePreset(file, { 100, "not written", bands });

    TEqPreset loaded;
    ASSERT_TRUE(TEqPresetManager::LoadPreset(file, loaded));
    EXPECT_EQ(loaded.Bands, bands);
    EXPECT_EQ(loaded.Index, 3);
    EXPECT_EQ(loaded.Name, "Loud vocal ");
    const std::string text = readBytes(file);
    EXPECT_THAT(text, HasSubstr("extra=kept")) << text;
    // F70 keeps its spelling and is rewritten in place; a lower-case f70 would mean a duplicate
    // key was appended.
    EXPECT_EQ(text.find("f70"), std::string::npos) << "the existing key is rewritten, not added\n" << text;

    const std::string fresh = dir.file("fresh.zveq");
    TEqPresetManager::SavePreset(fresh, { 100, "not written", bands });
    // A new file starts with [eq] and lower-case keys in band order and gets no [desc] section.
    EXPECT_EQ(readBytes(fresh).rfind("[eq]\nf70=-15\nf180=-2\n", 0), 0u) << readBytes(fresh);
    EXPECT_EQ(readBytes(fresh).find("desc"), std::string::npos);
}

TEST(EqPresetManager, RefusedWriteRaisesUnableToWrite)
{
    TempDir dir;
    // A file inside a folder that does not exist can never be opened for writing.
    std::vector<std::string> files { dir.file("no such folder/x.zveq") };
    // Root writes read-only files anyway.
    if (geteuid() != 0) {
        writeBytes(dir.file("read-only.zveq"), "[eq]\nf70=3\n");
        fs::permissions(dir.file("read-only.zveq"), fs::perms::owner_read);
        files.push_back(dir.file("read-only.zveq"));
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        try {
            TEqPresetManager::SavePreset(file, {});
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            // The message carries the full path as given.
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + file);
        }
    }
}

// Only a.zveq and b.zveq qualify: C.ZVEQ has an upper-case extension, notes.txt the wrong one, and
// d.zveq is a folder.
TEST(EqPresetManager, ScanListsFilesWithTheLowerCaseExtensionOnlyByFileName)
{
    TempDir dir;
    writeBytes(dir.file("b.zveq"), "[eq]\nf70=4\n");
    writeBytes(dir.file("a.zveq"), "[desc]\nname=First\n");
    writeBytes(dir.file("C.ZVEQ"), "[eq]\nf70=1\n");
    writeBytes(dir.file("notes.txt"), "[eq]\nf70=1\n");
    fs::create_directory(dir.file("d.zveq"));

    // The array starts with one entry, so the size of 2 shows that scanning replaces the contents
    // rather than appending.
    TEqPresetArray presets(1);
    TEqPresetManager(dir.path().string()).ScanPresets(presets);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].Name, "First");
    // b.zveq has no name, so its stem is shown; it sorts after a.zveq by file name, not by shown
    // name.
    EXPECT_EQ(presets[1].Name, "b");
    EXPECT_EQ(presets[1].Bands[0], 4);

    // A missing folder leaves the array empty.
    TEqPresetManager(dir.file("missing")).ScanPresets(presets);
    EXPECT_TRUE(presets.empty());
}

TEST(EqPresetManager, ShippedPresetsHoldTenInRangeBandsAndTheirOwnNames)
{
    const std::string folder = binDir() + "/eq";
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        TEqPreset preset;
        ASSERT_TRUE(TEqPresetManager::LoadPreset(file, preset));
        names.push_back(preset.Name);
        // Index 100 is the default, so a shipped file that gets it lacks its own index.
        EXPECT_NE(preset.Index, 100) << "a shipped preset has its own [desc] section";
        // A value beyond -15..15 would load as 0 and not match its line.
        const std::string text = readBytes(file);
        for (std::size_t band = 0; band < preset.Bands.size(); ++band) {
            // Builds the exact line, e.g. "\nf70=-3\n", so a value that loaded as 0 from an
            // out-of-range entry fails to match.
            const std::string line = "\nf" + std::to_string(EqBandTable[band].CentreHz) + "="
                + std::to_string(preset.Bands[band]) + "\n";
            EXPECT_THAT(text, HasSubstr(line));
        }
    }
    TEqPresetArray presets;
    TEqPresetManager(folder).ScanPresets(presets);
    // Equal counts mean the folder holds nothing that the scan skips.
    EXPECT_EQ(presets.size(), names.size()) << "every file in " << folder << " is a listed preset";
    for (const char* name : { "Ringtone", "Loud vocal ", "消除爆音（低音过重）", "消除爆音（音量过大）" })
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << "missing preset \"" << name << '"';

    LanguageScope english(TLanguage::English);
    TEqPresetManager(folder).ScanPresets(presets);
    for (const TEqPreset& preset : presets)
        EXPECT_TRUE(std::all_of(preset.Name.begin(), preset.Name.end(), [](char c) { return c > 0; }))
            << "no English name: " << preset.Name;
}

} // namespace
