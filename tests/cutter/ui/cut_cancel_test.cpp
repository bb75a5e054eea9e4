/*
 * Runs a long cut from the page's execute button and cancels it from the progress window. It then
 * checks four things: the encoder stopped within half a second, the ring.mp3 already there kept
 * its bytes, the folder holds the same names as before, and the window is usable again with only
 * the overwrite question and the cancel message shown.
 */
#include "cutter/ui/cutter_frame.h"

#include "cutter/ui/cutter_page_fixture.h"
#include "support/cancel_underway.h"
#include "support/file_checks.h"
#include "support/signal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zvtest;

namespace {

using CutCancelTest = CutterPageFixture;

// What users met: a long cut could not be stopped.
TEST_F(CutCancelTest, CancelEndsTheCutAtOnceKeepsTheEarlierFileAndLeavesNoPartBehind)
{
    mainWindow.show();
    // Twenty minutes of tone gives a cut long enough to be caught while it is still running.
    writeWav(dir.file("long.wav"), sine(440, 20 * 60, 8000, 1, 0.3));
    frame.LoadSourceFile(dir.file("long.wav"));
    const std::string earlier = "an earlier ringtone, to be kept";
    writeBytes(dir.file("ring.mp3"), earlier);
    // The names are taken before the cut so any leftover part file would show up as an extra name.
    const std::vector<std::string> names = folderNames(dir.path().string());
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("ring.mp3"));
    dialogs->boxes.clear();
    // The one reply answers the overwrite question with yes, so the cut really starts on a path
    // that already holds a file.
    dialogs->replies = { true };
    CancelUnderway cancel(progress, 2,
        [this] { QTest::mouseClick(zvtest::Child<QPushButton>(&progress, "btnCancel"), Qt::LeftButton); });

    QTest::mouseClick(Child<QAbstractButton>("btnExecute"), Qt::LeftButton);
    // Empty when the cut finished before the cancel reached it, which the assertion below reports
    // on its own.
    const std::optional<double> took = cancel.SecondsToEnd();

    ASSERT_TRUE(took) << "the cut ended before it was cancelled";
    EXPECT_TRUE(cancel.encoderStopped);
    EXPECT_LT(*took, 0.5) << "cancelled at " << cancel.cancelledAtPercent << " %";
    EXPECT_EQ(readBytes(dir.file("ring.mp3")), earlier);
    EXPECT_EQ(folderNames(dir.path().string()), names) << "no part file left";
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[0].kind, BoxKind::Question) << "overwrite ring.mp3?";
    EXPECT_EQ(dialogs->boxes[1].kind, BoxKind::Message);
    EXPECT_EQ(dialogs->boxes[1].text, "剪切已取消。");
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(progress.isVisible());
}

} // namespace
