/*
 * Exercises OpenAudioStream on real files in a temporary folder, with the engine started on no
 * sound device. Before each test the fixture writes a 0.2 s 440 Hz WAV. wavNamed copies it under
 * other names, so whether a file opens shows which opener handled that name. openError turns the
 * raised AppError into its text and engine code. The tests cover both stream kinds, the message
 * for each failure, the choice of the WMA opener by extension and the message when the engine is
 * down.
 */
#include "base/app_error.h"
#include "base/audio_stream.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace engine = zv::engine;

namespace {

class AudioStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::init(engine::NoSoundDevice, 44100);
        zvtest::writeWav(m_dir.file("tone.wav"), zvtest::sine(440, 0.2));
    }

    // A WAV file under another name: what opens it tells which opener ran.
    std::string wavNamed(const std::string& name)
    {
        std::filesystem::copy_file(m_dir.file("tone.wav"), m_dir.file(name));
        return m_dir.file(name);
    }

    // The text and code of the error OpenAudioStream raises for the file.
    static std::pair<std::string, int> openError(const std::string& path)
    {
        try {
            // A stream that opens is freed at once, and "opened" with code 0 is returned; only an
            // AppError yields its text and engine code.
            engine::streamFree(OpenAudioStream(path, engine::StreamDecode, true));
        } catch (const AppError& error) {
            return { error.what(), error.engineCode() };
        }
        return { "opened", 0 };
    }

    zvtest::TempDir m_dir;
};

TEST_F(AudioStream, OpensPlayableAndDecodeStreams)
{
    for (const std::uint32_t flags : { 0u, engine::StreamDecode }) {
        for (const bool prescan : { false, true }) {
            const engine::Handle stream = OpenAudioStream(m_dir.file("tone.wav"), flags, prescan);
            ASSERT_NE(stream, 0u);
            // 0.2 s at 44100 Hz is 8820 frames, so the length is checked as 8820 × 4, the same for
            // both stream kinds and both prescan settings.
            EXPECT_EQ(engine::channelGetLength(stream), 8820u * 4);
            char buffer[400];
            // Only a decode stream hands data back to the caller here, so whether data came back
            // must equal whether the decode flag was given.
            EXPECT_EQ(
                engine::channelGetData(stream, buffer, sizeof buffer) > 0, flags == engine::StreamDecode);
            engine::streamFree(stream);
        }
    }
}

TEST_F(AudioStream, FailuresNameTheFileAndTheReasonBesideTheCode)
{
    std::ofstream(m_dir.file("text.mp3")) << "this is not audio\n";
    std::ofstream(m_dir.file("x.txt")) << "notes\n";
    std::filesystem::create_directory(m_dir.file("folder.mp3"));
    wavNamed("locked.wav");
    std::filesystem::permissions(m_dir.file("locked.wav"), std::filesystem::perms::none);
    // With read permission removed, a process that can still read the file, such as one run as
    // root, skips the permission case instead of failing it.
    const bool rootReadsAnything = ::access(m_dir.file("locked.wav").c_str(), R_OK) == 0;
    struct Case {
        std::string file;
        std::string reason;
        int code;
    };
    const Case cases[] = {
        { m_dir.file("missing.mp3"), "找不到文件", engine::FileOpen },
        { m_dir.file("no folder/missing.mp3"), "找不到文件", engine::FileOpen },
        { m_dir.file("folder.mp3"), "这是一个目录", engine::FileOpen },
        { m_dir.file("text.mp3"), "不支持的文件格式", engine::FileFormat },
        { m_dir.file("x.txt"), "不支持的文件格式", engine::FileFormat },
        { m_dir.file("locked.wav"), "没有读取权限", engine::FileOpen },
    };
    for (const Case& c : cases) {
        if (c.reason == "没有读取权限" && rootReadsAnything)
            continue;
        // The text must be the prefix, the reason, a blank, the path and the code in brackets, and
        // the separately returned code must match the bracketed one.
        EXPECT_EQ(openError(c.file),
            std::make_pair(
                "文件打开失败：" + c.reason + " " + c.file + " (" + std::to_string(c.code) + ")", c.code));
    }
}

TEST_F(AudioStream, TheWmaOpenerIsChosenByTheExtensionInAnyCase)
{
    // The WMA opener refuses a file that is not ASF; the general one plays WAV.
    EXPECT_EQ(openError(wavNamed("SONG.WMA")).second, engine::FileFormat);
    EXPECT_EQ(openError(wavNamed("song.wma")).second, engine::FileFormat);
    // Only the last extension chooses the opener: song.wma.mp3 goes to the general opener, which
    // plays the WAV data.
    EXPECT_EQ(openError(wavNamed("song.wma.mp3")).first, "opened");
    EXPECT_EQ(openError(wavNamed("song")).first, "opened");
    std::filesystem::create_directory(m_dir.file("folder.wma"));
    // A folder named .wma does not count; only the file's own name is examined.
    EXPECT_EQ(openError(wavNamed("folder.wma/song")).first, "opened");
}

TEST_F(AudioStream, WithoutAnInitialisedEngineTheMessageAsksForASoundCard)
{
    engine::shutdown();
    const auto error = openError(m_dir.file("tone.wav"));
    // The engine is started again before the check, so the fixture is left as SetUp made it even
    // when the expectation fails.
    engine::init(engine::NoSoundDevice, 44100);
    EXPECT_EQ(
        error, (std::pair<std::string, int> { "初始化失败，请检查是否安装了声卡及其驱动程序。(8)", 8 }));
}

} // namespace
