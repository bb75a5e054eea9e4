/*
 * Tests the waveform drawn above the cutter page's track bar. It covers where the waveform sits,
 * how its peaks fill in, how clicks and handle drags set the play position and points, resizing,
 * wheel zoom and pan, drawing at one sample a pixel, Shift snapping, and following the play line.
 * Helpers send raw wheel and mouse-move events to the widget and read grabbed images. A pixel
 * counts as wave colour when its blue clearly exceeds red and green. Slot columns become widget x
 * by adding MarginLeft() + 1, the offset the tests share with the track bar.
 */
#include "cutter/ui/waveform_view.h"

#include "base/time_text.h"
#include "controls/multi_slider_trackbar.h"
#include "cutter/ui/cutter_page_fixture.h"
#include "cutter/ui/source_time_scale.h"
#include "jobs/player.h"
#include "support/fake_dialogs.h"
#include "support/signal.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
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
        // 90 s of each half gives 180 s, which is 360 half-second slider values on the page's
        // 360-pixel slot.
        Signal s = sine(440, secondsEach, 8000, 1, 0.9);
        const Signal quiet = sine(440, secondsEach, 8000, 1, 0.1);
        s.samples.insert(s.samples.end(), quiet.samples.begin(), quiet.samples.end());
        writeWav(dir.file(name), s);
        frame.LoadSourceFile(dir.file(name));
    }

    // A wheel turned by notches (120 each) over x of the waveform.
    void Wheel(int x, int notches, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(x, Wave()->height() / 2);
        // angleDelta's y is 120 per notch. Positive notches turn away from the user, at the
        // widget's vertical middle.
        QWheelEvent wheel(at, Wave()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Wave(), &wheel);
    }
    // The mouse moved to x with the left button down.
    void Drag(int x, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(x, Wave()->height() / 2);
        // NoButton is the event's own button, and LeftButton is the one held, as a move during a
        // drag carries it.
        QMouseEvent move(
            QEvent::MouseMove, at, Wave()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(Wave(), &move);
    }
    // The mean row of the wave's colour in column x of the widget: above
    // the middle for a positive sample at one sample a pixel.
    double WaveRow(const QImage& image, int x)
    {
        // Returns −1 when the column has no wave colour. The checks on it require a positive row,
        // so a blank column fails.
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > c.red() + 60 && c.blue() > c.green() + 30) {
                sum += y;
                ++count;
            }
        }
        return count ? sum / count : -1;
    }

    // The height of the waveform drawn in a slot column.
    int DrawnHeight(const QImage& image, int column)
    {
        // The drawn wave in slot column c is at widget x = MarginLeft() + 1 + c, the same mapping
        // the track bar's sliders use.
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
    // Same x and width as the track bar, and entirely above it.
    EXPECT_EQ(Wave()->x(), Bar()->x());
    EXPECT_EQ(Wave()->width(), Bar()->width());
    EXPECT_LT(Wave()->geometry().bottom(), Bar()->y());
    EXPECT_FALSE(Wave()->isEnabled()) << "no source yet";

    LoadLoudThenQuiet("first.wav", 90);
    const TWaveformPeaks* first = Wave()->Peaks();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Wave()->isEnabled());
    // Peaks arrive in the background, so the image is grabbed only once they are complete.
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
    // DoneFrame drops the peaks, and InitFrame then brings the page back for the fixture.
    EXPECT_EQ(second->Peaks().size(), 160u);
    frame.DoneFrame();
    EXPECT_EQ(Wave()->Peaks(), nullptr);
    frame.InitFrame(host, WidgetPost());
}

TEST_F(WaveformViewTest, AClickMovesThePlayPositionAsReleasingTheMainSliderThere)
{
    LoadLoudThenQuiet("song.wav", 90);
    // Column 120 of the slot reads as 60 s, the same as dropping the main slider there.
    const QPoint at(Bar()->MarginLeft() + 1 + 120, Wave()->height() / 2);
    QTest::mouseClick(Wave(), Qt::LeftButton, Qt::NoModifier, at);

    // A click seeks without starting playback, and it updates the slider, the time label and the
    // running timerMain.
    EXPECT_EQ(frame.SourcePlayer->PositionMs(), 60000u);
    EXPECT_FALSE(frame.SourcePlayer->Playing());
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_Main), 120);
    EXPECT_EQ(Child<QLabel>("lbCurrentTime")->text(), "01:00.000");
    EXPECT_TRUE(Child<QTimer>("timerMain")->isActive());

    // Beyond the slot's ends as far as a drag reaches.
    QTest::mouseClick(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(Wave()->width() - 1, 10));
    // The rightmost widget pixel lies past the slot and clamps to its last pixel. x = 0 lies left
    // of it and reads as the minimum value.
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
    // 90 s, slider value 180, so the main slider's pixel can be checked after the resize.
    frame.SourcePlayer->SeekMs(90000);
    const int max = Bar()->Max();
    const QRect playButton = Child<QToolButton>("btnSourcePlay")->geometry();
    const QSize smallest = frame.minimumSize();
    // The page starts at its minimum size, which is the 360-pixel slot checked at the end.
    ASSERT_EQ(frame.size(), smallest);

    frame.resize(smallest.width() + 200, smallest.height() + 100);
    EXPECT_EQ(Bar()->SlotWidth(), 560);
    EXPECT_EQ(Bar()->Max(), max) << "only the pixels grow";
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_1), 93); // 559 x 60 / 359
    // By the same mapping, 559 × 240 / 359 ≈ 373.7 gives 373, and 559 × 180 / 359 ≈ 280.3 gives
    // 280 for the main slider.
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_2), 373);
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_Main), 280);
    EXPECT_EQ(Wave()->width(), Bar()->width());
    // The waveform takes all the extra height: 72 rising by 100.
    EXPECT_EQ(Wave()->height(), 72 + 100);
    EXPECT_EQ(Child<QToolButton>("btnSourcePlay")->geometry(), playButton.translated(200, 100));
    // The group widens by the full 200, while its contents keep their places.
    EXPECT_EQ(Child<QGroupBox>("gboxSetPos")->width(), 440 + 200);
    EXPECT_EQ(Child<QLineEdit>("edtStartPoint")->x(), 102) << "the groups keep their layout";

    frame.resize(smallest);
    EXPECT_EQ(Bar()->SlotWidth(), 360);
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_2), 240);
}

TEST_F(WaveformViewTest, CtrlWheelZoomsAroundTheMouseTheWheelPansAndTheTrackBarStaysWhole)
{
    frame.show();
    LoadLoudThenQuiet("song.wav", 90);
    const int max = Bar()->Max();
    const int endSlider = Bar()->GetSliderPosition(SliderNumber_2);
    const int left = Bar()->MarginLeft() + 1;
    // The fitted scale, against which each zoom step is measured.
    const double fit = Wave()->Zoom().FramesPerPixel();
    const std::int64_t under = Wave()->Zoom().FrameAt(100);
    EXPECT_FALSE(Wave()->findChild<QScrollBar*>()->isVisible());

    // Three Ctrl notches in give fit / 8, which is half as many frames a pixel per notch.
    Wheel(left + 100, 3, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Wave()->Zoom().FramesPerPixel(), fit / 8);
    // The tolerance is one pixel's worth of frames at the new scale.
    EXPECT_NEAR(Wave()->Zoom().FrameAt(100), under, fit / 8) << "the time under the mouse stays there";
    auto* scrollBar = Wave()->findChild<QScrollBar*>();
    EXPECT_TRUE(scrollBar->isVisible());
    EXPECT_EQ(Bar()->Max(), max);
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_2), endSlider) << "the track bar shows the whole file";

    const std::int64_t first = Wave()->Zoom().FirstFrame();
    Wheel(left + 100, -1, Qt::NoModifier);
    EXPECT_GT(Wave()->Zoom().FirstFrame(), first) << "the wheel pans on";
    // The scroll bar moves the view too. Value 0 is frame 0.
    scrollBar->setValue(0);
    EXPECT_EQ(Wave()->Zoom().FirstFrame(), 0) << "so does the scroll bar";

    // A click zoomed in: the play position to the very millisecond.
    QTest::mouseClick(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(left + 200, 20));
    // At 8 kHz a frame is 0.125 ms, so the position is the frame under the click × 1000 / 8000,
    // rounded.
    EXPECT_EQ(frame.SourcePlayer->PositionMs(), std::llround(Wave()->Zoom().FrameAt(200) * 1000.0 / 8000));

    // Twenty notches out go past the fitted scale, which clamps back to fitted and hides the
    // scroll bar.
    Wheel(left + 100, -20, Qt::ControlModifier);
    EXPECT_TRUE(Wave()->Zoom().Fitted());
    EXPECT_FALSE(scrollBar->isVisible());
}

TEST_F(WaveformViewTest, AtOneSampleAPixelTheSpansSamplesDrawAsALine)
{
    frame.show();
    // 250 Hz at 8 kHz: a period of 32 samples, a crest at sample 8.
    writeWav(dir.file("tone.wav"), sine(250, 10, 8000, 1, 0.8));
    frame.LoadSourceFile(dir.file("tone.wav"));
    // The huge zoom is clamped at one frame a pixel, as the assertion after it shows.
    Wave()->ZoomAroundMs(5000, 1e9);
    ASSERT_EQ(Wave()->Zoom().FramesPerPixel(), 1.0);
    const int crest = Wave()->MsToX(5001); // sample 40008
    // Half of the 32-sample period is 16 samples, which is 16 pixels at this scale.
    const int trough = crest + 16;
    const double middle = Wave()->height() / 2.0;
    // Drawing depends on data arriving, so the check is retried until it holds or 10 s pass.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage image = Wave()->grab().toImage();
            return WaveRow(image, crest) > 0 && WaveRow(image, crest) < middle - 15
                && WaveRow(image, trough) > middle;
        },
        10000))
        << "crests above the middle, troughs below";
}

TEST_F(WaveformViewTest, DraggingAHandleSetsItsPointAndWithShiftSnapsToAQuietMillisecond)
{
    frame.show();
    // 250 Hz at 8 kHz is 0 on every even millisecond: of those as quiet, the
    // nearest to the drop, the earlier on a tie.
    writeWav(dir.file("tone.wav"), sine(250, 10, 8000, 1, 0.5));
    frame.LoadSourceFile(dir.file("tone.wav"));
    auto* start = Child<QLineEdit>("edtStartPoint");
    Wave()->ZoomAroundMs(5000, 1e9); // 8 pixels a millisecond
    start->setText(QStringLiteral("00:04.990"));
    const int handle = Wave()->MsToX(4990);
    // The start handle is drawn in this green at the x of the edit's time.
    EXPECT_EQ(Wave()->grab().toImage().pixelColor(handle, 30), QColor(20, 120, 60))
        << "the handle follows the edit";

    // Without Shift, a drag sets exactly the millisecond it is dropped on and moves slider 1 to
    // match.
    QTest::mousePress(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(handle, 30));
    Drag(Wave()->MsToX(5013), Qt::NoModifier);
    QTest::mouseRelease(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(Wave()->MsToX(5013), 30));
    EXPECT_EQ(start->text(), "00:05.013");
    EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_1), Bar()->ValueToPixel(MsToSliderValue(5013)));
    // Dragging the start leaves the end at the file's end, 10 s.
    EXPECT_EQ(Child<QLineEdit>("edtEndPoint")->text(), "00:10.000");

    struct Case {
        int ms, quarters; // dropped at ms + quarters / 4
        const char* snapped;
    };
    // At 8 pixels a millisecond, two pixels are a quarter millisecond. 5016.5 snaps to 5016;
    // 5017.5 is nearer 5018 than 5016. 5013 ties between 5012 and 5014, and the earlier one wins.
    const Case cases[] = { { 5016, 2, "00:05.016" }, { 5017, 2, "00:05.018" }, { 5013, 0, "00:05.012" } };
    for (const Case& c : cases) {
        // Each case presses on the handle where the previous case left it.
        const int from = Wave()->MsToX(TimeTextToMs(start->text().toStdString()));
        const int to = Wave()->MsToX(c.ms) + c.quarters * 2;
        QTest::mousePress(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(from, 30));
        Drag(to, Qt::ShiftModifier);
        QTest::mouseRelease(Wave(), Qt::LeftButton, Qt::ShiftModifier, QPoint(to, 30));
        EXPECT_TRUE(QTest::qWaitFor([&] { return start->text() == c.snapped; }, 5000))
            << "dropped at " << c.ms << " + " << c.quarters << "/4 ms: " << start->text().toStdString();
    }

    // The end cannot be dragged before the start.
    Wave()->Fit();
    // Fitted again, the end handle stands at the track bar's slider 2 pixel.
    const int end = Bar()->MarginLeft() + 1 + Bar()->GetSliderPosition(SliderNumber_2);
    QTest::mousePress(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(end, 30));
    Drag(Bar()->MarginLeft() + 5, Qt::NoModifier);
    QTest::mouseRelease(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(Bar()->MarginLeft() + 5, 30));
    // Dragged almost to the left edge, the end stops 1 ms after the start, which the last case
    // left at 5.012.
    EXPECT_EQ(Child<QLineEdit>("edtEndPoint")->text(), "00:05.013") << "a millisecond after the start";
}

// What users met: zoomed in, the play line left the view and never came back.
TEST_F(WaveformViewTest, PlayingZoomedInThePagesFollowThePlayLineUntilTheUserScrolls)
{
    frame.show();
    LoadLoudThenQuiet("song.wav", 15);
    auto* scrollBar = Wave()->findChild<QScrollBar*>();
    // PositionMs × 8 is the source frame at 8 kHz. It is in view when it lies in [FirstFrame,
    // FrameAt(Width)).
    const auto inView = [&] {
        const std::int64_t frame8k = this->frame.SourcePlayer->PositionMs() * std::int64_t { 8 };
        const TWaveformZoom& zoom = Wave()->Zoom();
        return frame8k >= zoom.FirstFrame() && frame8k < zoom.FrameAt(zoom.Width());
    };
    // About 0.4 s in view: the line crosses it in well under a second.
    Wave()->ZoomAroundMs(500, 75);
    // A page change shows as FirstFrame differing from the last value seen.
    const std::int64_t firstPage = Wave()->Zoom().FirstFrame();
    QTest::mouseClick(Child<QToolButton>("btnSourcePlay"), Qt::LeftButton);

    int pages = 0;
    std::int64_t page = firstPage;
    // Three successive page turns, each checked to bring the play line into view.
    while (pages < 3) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Wave()->Zoom().FirstFrame() != page; }, 5000))
            << "no new page after " << pages;
        page = Wave()->Zoom().FirstFrame();
        EXPECT_TRUE(inView()) << "a new page starts at the play line";
        ++pages;
    }
    EXPECT_GT(page, firstPage);

    struct HandScroll {
        const char* what;
        std::function<void()> scroll;
    };
    const HandScroll scrolls[] = {
        { "the wheel", [&] { Wheel(Bar()->MarginLeft() + 100, 4, Qt::NoModifier); } },
        { "the scroll bar", [&] { scrollBar->setValue(scrollBar->value() - scrollBar->pageStep()); } },
    };
    // Both ways of scrolling by hand stop following and leave the view where it was put.
    for (const HandScroll& hand : scrolls) {
        SCOPED_TRACE(hand.what);
        hand.scroll();
        // Following turns off at once, before any playback tick.
        EXPECT_FALSE(Wave()->Following());
        const std::int64_t kept = Wave()->Zoom().FirstFrame();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !inView(); }, 5000));
        // Two of timerMain's ticks with the line out of view.
        QTest::qWait(450);
        EXPECT_EQ(Wave()->Zoom().FirstFrame(), kept) << "the view stays where the user put it";
        // Playing again follows again.
        QTest::mouseClick(Child<QToolButton>("btnSourcePlay"), Qt::LeftButton);
        // Stopping and playing again turns following back on, and the line returns into view.
        QTest::mouseClick(Child<QToolButton>("btnSourcePlay"), Qt::LeftButton);
        ASSERT_TRUE(frame.SourcePlayer->Playing());
        EXPECT_TRUE(QTest::qWaitFor(inView, 2000));
    }

    // So does zooming.
    Wheel(Bar()->MarginLeft() + 100, 4, Qt::NoModifier);
    ASSERT_FALSE(Wave()->Following());
    // A Ctrl-wheel zoom turns following back on too, even during playback.
    Wheel(Bar()->MarginLeft() + 100, 1, Qt::ControlModifier);
    EXPECT_TRUE(Wave()->Following());
    EXPECT_TRUE(QTest::qWaitFor(inView, 2000));
}

// What users met: from 32.500 a Shift-drag went to 32.505, a crest between
// two zero crossings that both round to it. Here every millisecond starts on
// a crest of 1000 Hz, with crossings a quarter millisecond either side; the
// crests shrink towards 5.006 s, where the sample is 0.
TEST_F(WaveformViewTest, ShiftSnapsToTheQuietestMillisecondNotToACrestBetweenCrossings)
{
    frame.show();
    Signal crests { 8000, 1, {} };
    // This loop's frame is the sample index and hides the fixture's frame, which is used again
    // once the loop ends.
    for (int frame = 0; frame < 80000; ++frame) {
        const double t = frame / 8000.0;
        // At whole milliseconds cos(2π·1000·t) is 1, a crest. The envelope min(1, |t − 5.006| /
        // 0.010) is 0 at 5.006 s and full from 10 ms away.
        crests.samples.push_back(static_cast<float>(
            0.5 * std::cos(2 * M_PI * 1000 * t) * std::min(1.0, std::abs(t - 5.006) / 0.010)));
    }
    writeWav(dir.file("crests.wav"), crests);
    frame.LoadSourceFile(dir.file("crests.wav"));
    auto* start = Child<QLineEdit>("edtStartPoint");
    Wave()->ZoomAroundMs(5000, 1e9); // 8 pixels a millisecond
    start->setText(QStringLiteral("00:04.990"));

    struct Case {
        int ms; // dropped there
        const char* snapped;
    };
    // From 5020 the quietest within 10 ms is the nearest to 5.006 s.
    for (const Case c : { Case { 5003, "00:05.006" }, Case { 5020, "00:05.010" } }) {
        // Dropped at 5003, the nearby millisecond with the smallest crest is 5006, where the
        // envelope is 0.
        const int from = Wave()->MsToX(TimeTextToMs(start->text().toStdString()));
        const int to = Wave()->MsToX(c.ms);
        QTest::mousePress(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(from, 30));
        Drag(to, Qt::ShiftModifier);
        QTest::mouseRelease(Wave(), Qt::LeftButton, Qt::ShiftModifier, QPoint(to, 30));
        EXPECT_TRUE(QTest::qWaitFor([&] { return start->text() == c.snapped; }, 5000))
            << "dropped at " << c.ms << ": " << start->text().toStdString();
    }

    // Each snap is one step back.
    QTest::keyClick(Wave(), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z on the waveform undoes the second snap only, back to the first one's time.
    EXPECT_EQ(start->text(), "00:05.006");
}

} // namespace
