/*
 * Checks that Esc on the progress form stops a long join right away. Two ten-minute 8 kHz tones
 * are added through the frame's add-file button. The output is set to a name that already holds an
 * earlier mix, and CancelUnderway is given a callback that presses Esc on the progress form. After
 * Execute returns, the test checks how quickly the join ended and that the encoder was stopped. It
 * also checks that the earlier mix and the folder are unchanged and that the closing message
 * carries no error icon.
 */
#include "joiner/ui/joinner_frame.h"

#include "app/widget_post.h"
#include "jobs/ui/cutter_progress_form.h"
#include "jobs/ui/widget_job_host.h"
#include "support/cancel_underway.h"
#include "support/fake_dialogs.h"
#include "support/file_checks.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zvtest;

namespace {

// What users met: a 60-minute join at 46 % could not be stopped; Esc was
// ignored.
TEST(JoinCancel, EscEndsTheJoinAtOnceKeepsTheEarlierFileAndLeavesNoPartBehind)
{
    ScopedFakeDialogs dialogs;
    TempDir dir;
    QWidget mainWindow;
    TCutterProgressForm progress;
    TWidgetJobHost host(mainWindow, progress);
    TJoinnerFrame frame;
    frame.InitJoiner(host, WidgetPost());
    mainWindow.show();

    std::vector<std::string> files;
    for (const char* name : { "a.wav", "b.wav" }) {
        files.push_back(dir.file(name));
        writeWav(files.back(), sine(440, 10 * 60, 8000, 1, 0.3));
    }
    // The add-file dialog returns these two files.
    dialogs->fileLists.push_back(files);
    QTest::mouseClick(zvtest::Child<QToolButton>(&frame, "btnAddFile"), Qt::LeftButton);
    const std::string earlier = "an earlier mix, to be kept";
    writeBytes(dir.file("mix.mp3"), earlier);
    // The folder listing before the join, including the earlier mix; no part file may be added to
    // it.
    const std::vector<std::string> names = folderNames(dir.path().string());
    zvtest::Child<QLineEdit>(&frame, "edtOutFileName")->setText(QStringLiteral("mix.mp3"));
    dialogs->boxes.clear();
    dialogs->replies = { true };
    CancelUnderway cancel(progress, 2, [&] { QTest::keyClick(&progress, Qt::Key_Escape); });

    QTest::mouseClick(zvtest::Child<QAbstractButton>(&frame, "btnExecute"), Qt::LeftButton);
    // Empty if the join ended before it could be cancelled.
    const std::optional<double> took = cancel.SecondsToEnd();

    ASSERT_TRUE(took) << "the join ended before it was cancelled";
    EXPECT_TRUE(cancel.encoderStopped);
    // Under 0.5 s from the cancel to the end of the join.
    EXPECT_LT(*took, 0.5) << "cancelled at " << cancel.cancelledAtPercent << " %";
    EXPECT_EQ(readBytes(dir.file("mix.mp3")), earlier);
    EXPECT_EQ(folderNames(dir.path().string()), names) << "no part file left";
    ASSERT_FALSE(dialogs->boxes.empty());
    EXPECT_EQ(dialogs->boxes.back().kind, BoxKind::Message);
    EXPECT_EQ(dialogs->boxes.back().text, "合并已取消。");
    for (const Box& box : dialogs->boxes)
        EXPECT_NE(box.icon, DialogIcon::Error) << box.text;
    // After a cancel the windows are enabled again and the progress form is hidden.
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(progress.isVisible());
    // Paired with InitJoiner above.
    frame.DoneJoiner();
}

} // namespace
