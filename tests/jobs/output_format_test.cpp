/*
 * Checks the two pure helpers of the output format. The parser accepts exactly "mp3" or "m4r" in
 * any letter case. The extension helper keeps a path that already ends in its format's extension,
 * turns a trailing .mp3 into .m4r for a ringtone, and appends the extension in every other case.
 */
#include "jobs/output_format.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

TEST(OutputFormat, ParsesEitherNameInAnyCaseAndNothingElse)
{
    EXPECT_EQ(ParseOutputFormat("mp3"), TOutputFormat::Mp3);
    EXPECT_EQ(ParseOutputFormat("MP3"), TOutputFormat::Mp3);
    EXPECT_EQ(ParseOutputFormat("m4r"), TOutputFormat::M4r);
    EXPECT_EQ(ParseOutputFormat("M4R"), TOutputFormat::M4r);
    // The parser neither trims nor knows other audio names, so a blank, a near name or a padded
    // one each yield nullopt.
    for (const char* text : { "", "aac", "m4a", " mp3", "mp3 " })
        EXPECT_EQ(ParseOutputFormat(text), std::nullopt) << text;
}

TEST(OutputFormat, AnOutputAlwaysEndsInItsFormatsExtension)
{
    // The last row shows that a dot in a folder name is not an extension: only the file name's own
    // ending is looked at.
    const std::tuple<const char*, TOutputFormat, const char*> cases[] = {
        // path, format, path written
        { "/a/song", TOutputFormat::Mp3, "/a/song.mp3" },
        { "/a/song.mp3", TOutputFormat::Mp3, "/a/song.mp3" },
        { "/a/song.MP3", TOutputFormat::Mp3, "/a/song.MP3" },
        { "/a/song.wav", TOutputFormat::Mp3, "/a/song.wav.mp3" },
        { "/a/song.m4r", TOutputFormat::Mp3, "/a/song.m4r.mp3" },
        { "/a/song", TOutputFormat::M4r, "/a/song.m4r" },
        { "/a/song.M4R", TOutputFormat::M4r, "/a/song.M4R" },
        // The page proposes ".mp3" names; the ringtone takes their place.
        { "/a/song.mp3", TOutputFormat::M4r, "/a/song.m4r" },
        { "/a/song.wav", TOutputFormat::M4r, "/a/song.wav.m4r" },
        { "/a.d/song", TOutputFormat::M4r, "/a.d/song.m4r" },
    };
    // The message names the path and the extension expected, so a failing row shows which one
    // broke.
    for (const auto& [path, format, written] : cases)
        EXPECT_EQ(WithFormatExtension(path, format), written) << path << " " << FormatExtension(format);
}

} // namespace
