/*
 * Checks the temporary file that stands in for an output while it is written. It has the output's
 * extension, it leaves no trace and the old output untouched unless committed, and two writers of
 * one output get distinct files. It still works for the longest name, and it fails at construction
 * when the output's folder is missing.
 */
#include "jobs/partial_output.h"

#include "base/app_error.h"
#include "support/file_checks.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zvtest;
using ::testing::ElementsAre;

TEST(PartialOutputTest, OnlyCommitReplacesTheOutput)
{
    TempDir dir;
    const std::string output = dir.file("song.m4r");
    writeBytes(output, "old");
    {
        TPartialOutput abandoned(output);
        EXPECT_TRUE(abandoned.Path().ends_with(".m4r")) << abandoned.Path();
        writeBytes(abandoned.Path(), "half");
    }
    EXPECT_THAT(folderNames(dir.path().string()), ElementsAre("song.m4r"));
    EXPECT_EQ(readBytes(output), "old");

    TPartialOutput partial(output);
    writeBytes(partial.Path(), "new");
    // Commit puts the partial file in place of the output, so the folder still holds a single
    // name.
    partial.Commit();
    EXPECT_THAT(folderNames(dir.path().string()), ElementsAre("song.m4r"));
    EXPECT_EQ(readBytes(output), "new");
}

TEST(PartialOutputTest, TwoAtOnceGetTheirOwnFiles)
{
    TempDir dir;
    const TPartialOutput first(dir.file("a.mp3"));
    const TPartialOutput second(dir.file("a.mp3"));
    EXPECT_NE(first.Path(), second.Path());
}

TEST(PartialOutputTest, LongestNameStillFits)
{
    TempDir dir;
    std::string stem;
    // The loop stops at 83 characters, a 249-byte stem; with ".mp3" the output name is 253 bytes,
    // and the partial name must still fit.
    while (stem.size() + 3 < 251) // three bytes per character
        stem += "铃";
    TPartialOutput partial(dir.file(stem + ".mp3"));
    writeBytes(partial.Path(), "x");
    partial.Commit();
    EXPECT_EQ(readBytes(dir.file(stem + ".mp3")), "x");
}

TEST(PartialOutputTest, MissingFolderFailsAtOnce)
{
    TempDir dir;
    try {
        // The constructor itself throws, before anything is written, naming the missing folder.
        TPartialOutput partial(dir.file("none/a.mp3"));
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(std::string(error.what()), "输出目录不存在：" + dir.file("none"));
    }
}
