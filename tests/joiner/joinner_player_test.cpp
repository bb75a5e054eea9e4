/*
 * Checks TJoinnerPlayer, the live preview of a join, with its output written by a disk capture to
 * played.raw so that it can be measured. OnEnd posts an increment of m_ends onto a TTaskQueue, and
 * the tests run that queue until the increment happens or for a fixed time. The first test
 * compares the preview with the MP3 that TJoinnerJoin writes for the same setup. The others cover
 * Stop during a pause, a later file that cannot open, and a first file that cannot open.
 */
#include "joiner/joinner_player.h"

#include "base/task_queue.h"
#include "joiner/joinner_join.h"
#include "support/disk_capture.h"
#include "support/signal.h"
#include "support/sounding.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace zvtest;
namespace fs = std::filesystem;

namespace {

std::size_t openFileCount()
{
    // Counts the entries of /proc/self/fd, the process's open descriptors.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The preview on SDL's disk driver; the test thread stands in for the GUI
// thread and receives OnEnd as the page does, posted.
class JoinPreviewTest : public ::testing::Test {
protected:
    JoinPreviewTest()
    {
        const PostToGui post = m_gui.Poster();
        // OnEnd only posts; m_ends changes on the test thread when the queue runs.
        m_player.OnEnd = [this, post] { post([this] { ++m_ends; }); };
    }

    TempDir m_dir;
    DiskCapture m_capture { m_dir.file("played.raw") };
    TTaskQueue m_gui;
    TJoinnerPlayer m_player;
    int m_ends = 0;
};

TEST_F(JoinPreviewTest, PlaysWhatTheJoinWritesAndEndsOnce)
{
    writeWav(m_dir.file("a.wav"), sine(440, 1.0));
    writeWav(m_dir.file("b.wav"), sine(660, 0.8, 22050, 1));
    writeWav(m_dir.file("c.wav"), sine(1000, 0.7, 48000, 2));
    const std::vector<std::string> files { m_dir.file("a.wav"), m_dir.file("b.wav"), m_dir.file("c.wav") };
    TJoinnerJoin joiner;
    joiner.Setup({ files, 0.3, 0.3, -0.4 });
    // 1.0 + 0.8 + 0.7 s less two 0.4 s overlaps gives 1.7 s.
    joiner.Join(m_dir.file("out.mp3"));

    m_player.Setup({ files, 0.3, 0.3, -0.4 });
    m_player.Play();
    EXPECT_TRUE(m_player.Playing);
    ASSERT_TRUE(m_gui.RunUntil([this] { return m_ends > 0; }, 10s));
    // Runs 300 ms longer, so a second OnEnd would be counted.
    m_gui.RunFor(300ms);
    EXPECT_EQ(m_ends, 1);
    EXPECT_FALSE(m_player.IsActive());
    const Signal played = sounding(m_capture.finish());
    const Signal written = decodeWithEngine(m_dir.file("out.mp3"));

    ASSERT_NEAR(written.seconds(), 1.7, 0.002);
    EXPECT_NEAR(played.seconds(), written.seconds(), 0.002);
    // Both junctions: 0.6 to 1.0 s and 1.2 to 1.6 s.
    for (double at : { 0.3, 0.7, 0.8, 0.9, 1.1, 1.3, 1.4, 1.5, 1.65 })
        for (double hz : { 440.0, 660.0, 1000.0 }) {
            const double writtenDb = toneDb(written, hz, at - 0.01, at + 0.01);
            // Points where the written mix holds no such tone are skipped.
            if (writtenDb < -40)
                continue;
            EXPECT_NEAR(toneDb(played, hz, at - 0.01, at + 0.01), writtenDb, 1.0) << hz << " Hz at " << at;
        }
}

TEST_F(JoinPreviewTest, StopInThePauseFreesEverythingWithoutOnEnd)
{
    writeWav(m_dir.file("a.wav"), sine(440, 0.3));
    writeWav(m_dir.file("b.wav"), sine(660, 1.0));
    const std::size_t filesBefore = openFileCount();
    // a lasts 0.3 s, then a 2 s pause; b would start at 2.3 s.
    m_player.Setup({ { m_dir.file("a.wav"), m_dir.file("b.wav") }, 0, 0, 2.0 });

    m_player.Play();
    // One second in, the preview is inside the pause.
    m_gui.RunFor(1000ms);
    EXPECT_TRUE(m_player.IsActive());
    m_player.Stop();
    // Runs to 2.8 s, past b's start, to show that nothing more plays and that no OnEnd arrives.
    m_gui.RunFor(1800ms);

    EXPECT_EQ(m_ends, 0);
    EXPECT_FALSE(m_player.Playing);
    EXPECT_EQ(m_player.Mixer, 0u);
    EXPECT_EQ(openFileCount(), filesBefore) << "a file of the preview stayed open";
    const Signal played = sounding(m_capture.finish());
    EXPECT_NEAR(played.seconds(), 0.3, 0.002) << "only the first file sounded";
}

TEST_F(JoinPreviewTest, ALaterFileThatCannotOpenEndsThePreviewWithItsMessage)
{
    writeWav(m_dir.file("a.wav"), sine(440, 0.5));
    const std::string gone = m_dir.file("gone.wav");
    // The second file is missing; a's 0.5 s plays, and then the preview ends when the next file
    // cannot open.
    m_player.Setup({ { m_dir.file("a.wav"), gone, m_dir.file("a.wav") }, 0.2, 0.2, -0.2 });

    m_player.Play();
    ASSERT_TRUE(m_gui.RunUntil([this] { return m_ends > 0; }, 10s));

    const std::optional<AppError> error = m_player.TakeSourceError();
    ASSERT_TRUE(error);
    EXPECT_EQ(std::string(error->what()), "文件打开失败：找不到文件 " + gone + " (2)");
    // The error is handed over once; a second call returns nothing.
    EXPECT_FALSE(m_player.TakeSourceError());
    EXPECT_NEAR(sounding(m_capture.finish()).seconds(), 0.5, 0.002);
}

TEST_F(JoinPreviewTest, AFirstFileThatCannotOpenThrowsAndLeavesNothingPlaying)
{
    const std::string gone = m_dir.file("gone.wav");
    m_player.Setup({ { gone }, 0.5, 0.5, -0.5 });

    // Play throws at once because the first file cannot open.
    EXPECT_THROW(m_player.Play(), AppError);

    EXPECT_FALSE(m_player.Playing);
    EXPECT_EQ(m_player.Mixer, 0u);
    // The player can be set up again afterwards; an empty list plays nothing and does not throw.
    m_player.Setup({ {}, 0.5, 0.5, -0.5 });
    m_player.Play();
    EXPECT_FALSE(m_player.Playing);
    EXPECT_FALSE(m_player.IsActive());
}

} // namespace
