/*
 * Checks that the list of openable formats drives three outputs the same way: the extension test,
 * the open dialog's filter and the desktop entry's MimeType line. Each expectation is built from
 * OpenableFormats or OpenableMimeTypes, so a newly added format must reach all three outputs.
 */
#include "base/audio_formats.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(AudioFormats, OpenableFilesAreKnownByTheirExtensionInAnyCase)
{
    for (const char* name : { "a.mp3", "/x/铃声.WMA", "b.Flac", "c.m4a", "d.opus", "e.ogg", "f.wav" })
        EXPECT_TRUE(IsOpenableAudioFile(name)) << name;
    // Only a final extension counts, so a dotted folder, a trailing .part, a name without a dot
    // and an empty path are all refused.
    for (const char* name : { "a.txt", "mp3", "/x.mp3/readme", "a.mp3.part", "" })
        EXPECT_FALSE(IsOpenableAudioFile(name)) << name;
}

TEST(AudioFormats, TheDialogsFirstFilterListsEveryOpenableFormat)
{
    const std::string filter = OpenDialogFilter();
    // The first filter's pattern lies between the first and second '|', and the test rebuilds it
    // as "*ext;*ext…" in list order.
    const std::string first
        = filter.substr(filter.find('|') + 1, filter.find('|', filter.find('|') + 1) - filter.find('|') - 1);
    std::string expected;
    for (const AudioFormat& format : OpenableFormats())
        expected += (expected.empty() ? "*" : ";*") + format.extension;
    EXPECT_EQ(first, expected);
    EXPECT_NE(filter.find("|所有文件 (*.*)|*.*"), std::string::npos);
}

// The desktop offers the program for exactly the formats it opens.
TEST(AudioFormats, TheDesktopEntryListsTheOpenableMimeTypesInOrder)
{
    std::ifstream entry(std::string(ZV_SOURCE_DIR) + "/data/zelvora.desktop");
    ASSERT_TRUE(entry) << ZV_SOURCE_DIR;
    std::string mimeLine;
    for (std::string line; std::getline(entry, line);)
        if (line.rfind("MimeType=", 0) == 0)
            mimeLine = line.substr(9);
    std::vector<std::string> listed;
    std::istringstream types(mimeLine);
    for (std::string type; std::getline(types, type, ';');)
        listed.push_back(type);
    EXPECT_EQ(listed, OpenableMimeTypes());
}

} // namespace
