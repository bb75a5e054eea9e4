#include "jobs/output_format.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputFormat, ParsesEitherNameInAnyCaseAndNothingElse)
{
    EXPECT_EQ(ParseOutputFormat("mp3"), TOutputFormat::Mp3);
    EXPECT_EQ(ParseOutputFormat("MP3"), TOutputFormat::Mp3);
    EXPECT_EQ(ParseOutputFormat("m4r"), TOutputFormat::M4r);
    EXPECT_EQ(ParseOutputFormat("M4R"), TOutputFormat::M4r);
    for (const char* text : { "", "aac", "m4a", " mp3", "mp3 " })
        EXPECT_EQ(ParseOutputFormat(text), std::nullopt) << text;
}

TEST(OutputFormat, OnlyTheRingtoneForcesItsExtension)
{
    EXPECT_EQ(WithFormatExtension("/a/song.mp3", TOutputFormat::M4r), "/a/song.m4r");
    EXPECT_EQ(WithFormatExtension("/a/song", TOutputFormat::M4r), "/a/song.m4r");
    EXPECT_EQ(WithFormatExtension("/a/song", TOutputFormat::Mp3), "/a/song");
    EXPECT_EQ(WithFormatExtension("/a/song.wav", TOutputFormat::Mp3), "/a/song.wav");
}

} // namespace
