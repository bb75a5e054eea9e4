#include "cutter/ui/preview_play_line.h"

#include "base/time_text.h"
#include "cutter/ui/cutter_page_fixture.h"
#include "cutter/ui/waveform_view.h"
#include "effects/effect_player.h"
#include "jobs/player.h"
#include "support/signal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zvtest;

namespace {

const QColor PlayLineColour(210, 40, 40);

// What users met: the segment and effect previews showed their position
// neither on the waveform nor in the time display.
class PreviewPlayLineTest : public CutterPageFixture {
protected:
    TWaveformView* Wave() { return Child<TWaveformView>("waveSource"); }
    std::uint32_t ShownMs() { return TimeTextToMs(Child<QLabel>("lbCurrentTime")->text().toStdString()); }
    void Click(const char* button) { QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton); }
    void SetPoints(const char* start, const char* end)
    {
        Child<QLineEdit>("edtStartPoint")->setText(QString::fromLatin1(start));
        Child<QLineEdit>("edtEndPoint")->setText(QString::fromLatin1(end));
    }
    // Whether the play line's colour runs down column x of the waveform.
    bool LineAt(int x)
    {
        const QImage image = Wave()->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            red += image.pixelColor(x, y) == PlayLineColour;
        return red > image.height() / 3;
    }
    // The times lbCurrentTime shows while player plays, read every 20 ms.
    std::vector<std::uint32_t> ShownWhilePlaying(const std::function<const TPlayer*()>& player)
    {
        std::vector<std::uint32_t> shown;
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            const TPlayer* playing = player();
            if (playing && playing->Playing())
                shown.push_back(ShownMs());
        });
        reader.start(20);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const TPlayer* playing = player();
                return !playing || !playing->Playing();
            },
            10000));
        return shown;
    }
};

TEST_F(PreviewPlayLineTest, TheSegmentPreviewShowsItsPositionAndTheZoomedViewFollowsIt)
{
    frame.show();
    writeWav(dir.file("tone.wav"), sine(440, 10, 8000, 1, 0.5));
    frame.LoadSourceFile(dir.file("tone.wav"));
    SetPoints("00:02.000", "00:06.000");
    // Zoomed in at the file's start: the segment lies beyond the view.
    Wave()->ZoomAroundMs(0, 20);
    Click("btnSegPlay");
    ASSERT_TRUE(frame.SegmentPlayer->Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownMs() > 2300; }, 5000)) << ShownMs();
    const std::uint32_t shown = ShownMs();
    EXPECT_LT(shown, 6000u);
    EXPECT_TRUE(LineAt(Wave()->MsToX(shown))) << "the line where the label says, in view at " << shown;

    // Stopped, the label and the waveform show the source's position again.
    Click("btnSegPlay");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownMs() == 0; }, 2000));
    EXPECT_FALSE(LineAt(Wave()->MsToX(shown)));

    // Fitted, the line stands in for the main slider's while a preview plays.
    Wave()->Fit();
    Click("btnSegPlay");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownMs() > 2300; }, 5000));
    EXPECT_TRUE(LineAt(Wave()->MsToX(ShownMs())));
    const std::vector<std::uint32_t> times = ShownWhilePlaying([&] { return frame.SegmentPlayer.get(); });
    ASSERT_FALSE(times.empty());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GE(times.front(), 2000u);
    EXPECT_LE(times.back(), 6000u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownMs() == 0; }, 2000)) << "the preview ended by itself";
}

// At a changed tempo the effect preview's position still counts on the
// source's time line: at +60 % the four seconds play in 2.5, and the time
// shown runs through all four, not only the first 2.5.
TEST_F(PreviewPlayLineTest, TheEffectPreviewShowsItsPositionInSourceTimeAtAChangedTempo)
{
    frame.show();
    writeWav(dir.file("tone.wav"), sine(440, 10, 8000, 1, 0.5));
    frame.LoadSourceFile(dir.file("tone.wav"));
    SetPoints("00:01.000", "00:05.000");
    Click("checkEffect");
    if (!Child<QCheckBox>("checkTempo")->isChecked())
        Click("checkTempo");
    auto* tempo = Child<QComboBox>("cbTempo");
    tempo->setCurrentIndex(tempo->count() - 1);
    ASSERT_EQ(tempo->currentText(), QStringLiteral("＋60"));

    Click("btnEffectPlay");
    ASSERT_TRUE(frame.EffectPlayer && frame.EffectPlayer->Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownMs() > 1300; }, 5000));
    EXPECT_TRUE(LineAt(Wave()->MsToX(ShownMs())));
    const std::vector<std::uint32_t> times = ShownWhilePlaying([&] { return frame.EffectPlayer.get(); });
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.front(), 1000u);
    EXPECT_LE(times.back(), 5000u);
    EXPECT_GT(times.back(), 4400u) << "the last time shown before the end";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownMs() == 0; }, 2000));
}

} // namespace
