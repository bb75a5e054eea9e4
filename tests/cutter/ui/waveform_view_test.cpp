#include "cutter/ui/waveform_view.h"

#include "controls/multi_slider_trackbar.h"
#include "cutter/ui/cutter_page_fixture.h"
#include "jobs/player.h"
#include "support/fake_dialogs.h"
#include "support/signal.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zvtest;

namespace {

// The waveform above trackBarSource on the cutter page.
class WaveformViewTest : public CutterPageFixture {
protected:
    TWaveformView* Wave() { return Child<TWaveformView>("waveSource"); }
    TMultiSliderTrackbar* Bar() { return Child<TMultiSliderTrackbar>("trackBarSource"); }

    // Loud for the first half, quiet for the second (8 kHz mono).
    void LoadLoudThenQuiet(const std::string& name, double secondsEach)
    {
        Signal s = sine(440, secondsEach, 8000, 1, 0.9);
        const Signal quiet = sine(440, secondsEach, 8000, 1, 0.1);
        s.samples.insert(s.samples.end(), quiet.samples.begin(), quiet.samples.end());
        writeWav(dir.file(name), s);
        frame.LoadSourceFile(dir.file(name));
    }

    // The height of the waveform drawn in a slot column.
    int DrawnHeight(const QImage& image, int column)
    {
        const int x = Bar()->MarginLeft() + 1 + column;
        int height = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            height += c.blue() > c.red() + 60 && c.blue() > c.green() + 30;
        }
        return height;
    }
};

TEST_F(WaveformViewTest, ItSitsOverTheTrackBarAndDrawsThePeaksAsTheyArriveUntilTheSourceGoes)
{
    ASSERT_NE(Wave(), nullptr);
    EXPECT_EQ(Wave()->x(), Bar()->x());
    EXPECT_EQ(Wave()->width(), Bar()->width());
    EXPECT_LT(Wave()->geometry().bottom(), Bar()->y());
    EXPECT_FALSE(Wave()->isEnabled()) << "no source yet";

    LoadLoudThenQuiet("first.wav", 90);
    const TWaveformPeaks* first = Wave()->Peaks();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Wave()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->Complete(); }, 10000));
    const QImage image = Wave()->grab().toImage();
    // Columns 20 and 300 of the slot: 20 s into the loud half and 150 s into the quiet one.
    EXPECT_GT(DrawnHeight(image, 20), 5 * DrawnHeight(image, 300));
    EXPECT_GT(DrawnHeight(image, 300), 0);

    // 160 sample frames: as many buckets.
    LoadLoudThenQuiet("second.wav", 0.01);
    const TWaveformPeaks* second = Wave()->Peaks();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->Complete(); }, 10000));
    EXPECT_EQ(second->Peaks().size(), 160u);
    frame.DoneFrame();
    EXPECT_EQ(Wave()->Peaks(), nullptr);
    frame.InitFrame(host, WidgetPost());
}

TEST_F(WaveformViewTest, AClickMovesThePlayPositionAsReleasingTheMainSliderThere)
{
    LoadLoudThenQuiet("song.wav", 90);
    const QPoint at(Bar()->MarginLeft() + 1 + 120, Wave()->height() / 2);
    QTest::mouseClick(Wave(), Qt::LeftButton, Qt::NoModifier, at);

    EXPECT_EQ(frame.SourcePlayer->PositionMs(), 60000u);
    EXPECT_FALSE(frame.SourcePlayer->Playing());
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_Main), 120);
    EXPECT_EQ(Child<QLabel>("lbCurrentTime")->text(), "01:00.000");
    EXPECT_TRUE(Child<QTimer>("timerMain")->isActive());

    // Beyond the slot's ends as far as a drag reaches.
    QTest::mouseClick(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(Wave()->width() - 1, 10));
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_Main), Bar()->SlotWidth() - 1);
    QTest::mouseClick(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 10));
    EXPECT_EQ(frame.SourcePlayer->PositionMs(), 500u) << "pixel 0 reads as Min, one half-second";
}

TEST_F(WaveformViewTest, AWiderPageWidensTheSlotAndKeepsEachSliderOnItsTime)
{
    frame.show();
    LoadLoudThenQuiet("song.wav", 90);
    Child<QLineEdit>("edtStartPoint")->setText(QStringLiteral("00:30.000"));
    Child<QLineEdit>("edtEndPoint")->setText(QStringLiteral("02:00.000"));
    frame.SourcePlayer->SeekMs(90000);
    const int max = Bar()->Max();
    const QRect playButton = Child<QToolButton>("btnSourcePlay")->geometry();
    const QSize smallest = frame.minimumSize();
    ASSERT_EQ(frame.size(), smallest);

    frame.resize(smallest.width() + 200, smallest.height() + 100);
    EXPECT_EQ(Bar()->SlotWidth(), 560);
    EXPECT_EQ(Bar()->Max(), max) << "only the pixels grow";
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_1), 93); // 559 x 60 / 359
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_2), 373);
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_Main), 280);
    EXPECT_EQ(Wave()->width(), Bar()->width());
    EXPECT_EQ(Wave()->height(), 72 + 100);
    EXPECT_EQ(Child<QToolButton>("btnSourcePlay")->geometry(), playButton.translated(200, 100));
    EXPECT_EQ(Child<QGroupBox>("gboxSetPos")->width(), 440 + 200);
    EXPECT_EQ(Child<QLineEdit>("edtStartPoint")->x(), 102) << "the groups keep their layout";

    frame.resize(smallest);
    EXPECT_EQ(Bar()->SlotWidth(), 360);
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_2), 240);
}

} // namespace
