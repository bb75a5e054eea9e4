/*
 * Checks the file-name helpers: which characters make a name invalid, how extensions are read from
 * the last component, when a format's extension is appended, and how IsSameFile compares paths.
 * IsSameFile runs on a real temporary tree holding a file symlink, a hard link and a linked
 * folder. Each of its cases is tried in both argument orders.
 */
#include "base/file_names.h"

#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(FileNames, IsValidFileName)
{
    for (const char* bad : { "a\\b", "a/b", "10:30", "*", "what?", "say \"hi\"", "<a", "a>", "a|b" })
        EXPECT_FALSE(IsValidFileName(bad)) << bad;
    // Shell syntax, a tab, a leading dash and an empty name are accepted, so this check is about
    // the characters listed as bad, not about shell safety.
    for (const char* good : { "", "song", "song.mp3", "铃声", "a\tb", "-x", "$(rm -rf)", "it's" })
        EXPECT_TRUE(IsValidFileName(good)) << good;
}

TEST(FileNames, ExtensionsComeFromTheNamePartsLastDot)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // path, ExtractFileExt, RemoveFileExt
        { "song.mp3", ".mp3", "song" },
        { "/music/song.wma.mp3", ".mp3", "/music/song.wma" },
        { "/music.d/song", "", "/music.d/song" },
        { "song", "", "song" },
        { "song.", ".", "song" },
        { "/a/铃声.MP3", ".MP3", "/a/铃声" },
    };
    // The extension starts at the last dot of the final component: /music.d/song has none, "song."
    // has ".", and RemoveFileExt drops exactly that text.
    for (const auto& [path, ext, stripped] : cases) {
        EXPECT_EQ(ExtractFileExt(path), ext) << path;
        EXPECT_EQ(RemoveFileExt(path), stripped) << path;
    }
    // ChangeFileExt replaces an existing extension and appends one when the name has none, even
    // when a folder holds a dot.
    EXPECT_EQ(ChangeFileExt("/out/song.mp3", ".m4r"), "/out/song.m4r");
    EXPECT_EQ(ChangeFileExt("/out.d/song", ".m4r"), "/out.d/song.m4r");
}

TEST(FileNames, WithFormatExtensionAddsTheFormatsUnlessTheNameEndsInIt)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // name, format's extension, result
        { "myring", ".mp3", "myring.mp3" },
        { "合并测试", ".mp3", "合并测试.mp3" },
        { "/out/ring", ".m4r", "/out/ring.m4r" },
        { "ring.mp3", ".mp3", "ring.mp3" },
        { "RING.MP3", ".mp3", "RING.MP3" },
        { "a.wav", ".mp3", "a.wav.mp3" },
        { "a.mp3", ".m4r", "a.mp3.m4r" },
        { "v1.2", ".mp3", "v1.2.mp3" },
        { "/music.d/ring", ".m4r", "/music.d/ring.m4r" },
    };
    // The format's extension is added unless the name already ends in it, compared without case:
    // RING.MP3 is kept, while a.wav and v1.2 gain .mp3.
    for (const auto& [name, ext, result] : cases)
        EXPECT_EQ(WithFormatExtension(name, ext), result) << name << " " << ext;
}

TEST(FileNames, IsSameFileSeesThroughLinksAndRelativePaths)
{
    namespace fs = std::filesystem;
    zvtest::TempDir dir;
    fs::create_directory(dir.path() / "d");
    std::ofstream(dir.file("d/song.wav")) << "a";
    std::ofstream(dir.file("d/other.wav")) << "b";
    fs::create_symlink(dir.path() / "d" / "song.wav", dir.path() / "link.wav");
    fs::create_hard_link(dir.path() / "d" / "song.wav", dir.path() / "hard.wav");
    fs::create_directory_symlink(dir.path() / "d", dir.path() / "dlink");
    const std::string song = dir.file("d/song.wav");
    // The path is relative to the current working folder, so IsSameFile must resolve it against
    // that folder to match.
    const fs::path relative = fs::relative(song);

    const std::tuple<std::string, std::string, bool> cases[] = {
        { song, song, true },
        { song, dir.file("link.wav"), true },
        { song, dir.file("hard.wav"), true },
        { song, dir.file("d/../d/song.wav"), true },
        { song, relative.string(), true },
        { song, dir.file("d/other.wav"), false },
        // Not yet written: compared by the resolved path.
        { dir.file("d/new.mp3"), dir.file("dlink/new.mp3"), true },
        { song, dir.file("d/song.wav.mp3"), false },
        { "", "", false },
        { song, "", false },
    };
    // Both orders are checked, so a comparison that resolves only one side fails; an empty path
    // matches nothing, not even another empty path.
    for (const auto& [a, b, same] : cases) {
        EXPECT_EQ(IsSameFile(a, b), same) << a << " vs " << b;
        EXPECT_EQ(IsSameFile(b, a), same) << b << " vs " << a;
    }
}

} // namespace
