/*
 * Drives the cutter page through its widgets: it loads generated tones, types and commits points,
 * drags the track bar, clicks play, preview and cut, presses keys, drops files and reads
 * preferences. Then it checks the edits, markers, players, timers, recorded dialog boxes and
 * decoded output files. A fake dialog object records the boxes shown and answers them from queued
 * files, replies and choices, so tests clear or fill it before the step they check. The helpers
 * send mouse, focus, key and timer events straight to children found by object name, so only real
 * playback waits on the clock. The range slot is 360 pixels in half-second steps, so a 180 s
 * source puts one second at two pixels.
 */
#include "cutter/ui/cutter_frame.h"

#include "base/app_error.h"
#include "base/audio_formats.h"
#include "base/time_text.h"
#include "controls/multi_slider_trackbar.h"
#include "controls/spin_button.h"
#include "cutter/cutter.h"
#include "cutter/ui/cutter_page_fixture.h"
#include "cutter/ui/source_time_scale.h"
#include "cutter/ui/waveform_view.h"
#include "effects/effect_player.h"
#include "jobs/player.h"
#include "settings/preference_data_module.h"
#include "support/fake_dialogs.h"
#include "support/file_drop.h"
#include "support/signal.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

using namespace zvtest;

namespace {

// trackBarSource: 377 pixels wide, margins 8, 1, 8: the range slot starts at
// x = 9 and is 360 pixels wide; y = 4 hits only the main slider, y = 20 only
// the range sliders.
constexpr int SlotLeft = 9;
constexpr int MainY = 4;
constexpr int RangeY = 20;

// The completion question of a cut written to path.
std::string Done(const std::string& path)
{
    // Carriage returns separate the parts; tests compare the whole text, so the separators count.
    return "剪切完成，文件保存为：\r" + path + "\r\r要打开文件所在目录吗？";
}

// Helpers that act on the page as a user would. They type into and leave the point edits, press,
// move and release the mouse on the track bar, tick timers directly and press keys where the focus
// is.
class CutterFrameTest : public CutterPageFixture {
protected:
    // A silent-enough mono tone, small at 8 kHz even for minutes.
    std::string Tone(const std::string& name, double seconds)
    {
        const std::string path = dir.file(name);
        writeWav(path, sine(440, seconds, 8000, 1, 0.2));
        return path;
    }

    // Each load on a file of its own: the players still read the last one.
    void Load(double seconds)
    {
        // Clearing the recorded boxes after the load leaves each test counting only the dialogs
        // its own steps raise.
        frame.LoadSourceFile(Tone("source" + std::to_string(++m_loads) + ".wav", seconds));
        dialogs->boxes.clear();
    }

    QString StartText() { return Child<QLineEdit>("edtStartPoint")->text(); }
    QString EndText() { return Child<QLineEdit>("edtEndPoint")->text(); }
    // Sets the text without Enter or focus change; the markers still follow it, for example 10 s
    // and 20 s put the sliders at pixels 20 and 40.
    void SetPoints(const char* start, const char* end)
    {
        Child<QLineEdit>("edtStartPoint")->setText(QString::fromLatin1(start));
        Child<QLineEdit>("edtEndPoint")->setText(QString::fromLatin1(end));
    }
    // The text typed into the emptied edit, then key (none: still typing).
    void TypePoint(const char* edit, const char* text, std::optional<Qt::Key> key = std::nullopt)
    {
        auto* line = Child<QLineEdit>(edit);
        // Emptying through select-all and Backspace goes through key events, so the edit sees it
        // as typing, not as a set text.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        line->setCursorPosition(0);
        QTest::keyClicks(line, text);
        if (key)
            QTest::keyClick(line, *key);
    }
    // A focus-out event sent straight to the edit commits its text as leaving the box does,
    // without another widget taking focus or the window being active.
    void Leave(const char* edit)
    {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(Child<QLineEdit>(edit), &event);
    }
    int SliderAt(TSliderNumber slider) { return Bar()->GetSliderPosition(slider); }
    TMultiSliderTrackbar* Bar() { return Child<TMultiSliderTrackbar>("trackBarSource"); }
    // The local point is mapped to global for the event; buttons is the held-button state, so a
    // release passes NoButton.
    void Mouse(QWidget* target, QEvent::Type type, int x, int y, Qt::MouseButtons buttons)
    {
        const QPointF point(x, y);
        QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    // One move covers the whole distance, so only the two end positions matter.
    void Drag(QWidget* target, int fromX, int toX, int y)
    {
        Mouse(target, QEvent::MouseButtonPress, fromX, y, Qt::LeftButton);
        Mouse(target, QEvent::MouseMove, toX, y, Qt::LeftButton);
        Mouse(target, QEvent::MouseButtonRelease, toX, y, Qt::NoButton);
    }
    void Click(const char* button) { QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton); }
    // Sending the timer its own QTimerEvent runs its timeout at once instead of waiting; the
    // assertion first makes sure the page had started it.
    void Tick(const char* timer)
    {
        QTimer* t = Child<QTimer>(timer);
        ASSERT_TRUE(t->isActive()) << timer;
        QTimerEvent event(t->timerId());
        QCoreApplication::sendEvent(t, &event);
    }
    // The play button's image index, 1 while the source plays and 0 otherwise, as the tests below
    // check it.
    int SourcePlayImage() { return Child<QToolButton>("btnSourcePlay")->property("ImageIndex").toInt(); }
    std::string CurrentTime() { return Child<QLabel>("lbCurrentTime")->text().toStdString(); }
    // The page as the user has it: shown in the active window, where its
    // keys work.
    void ShowActive()
    {
        frame.show();
        frame.activateWindow();
        // Shortcut keys reach the page only in the active window; the test stops here if the
        // window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
    // A key pressed wherever the focus is.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sending to the focused widget lets tests tell which widgets keep a key as text and which
        // leave it to the page.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &frame, key, modifiers);
    }
    QString SegCaption() { return Child<QPushButton>("btnSegPlay")->text(); }
    int SegThumb() { return Child<QSlider>("trackBarSeg")->value(); }

    // Counts cuts, so each file written inside a loop gets a fresh name.
    int m_cuts = 0;

private:
    // Number of loads so far, part of each source file's name.
    int m_loads = 0;
};

TEST_F(CutterFrameTest, LoadingShowsTheLengthAndEnablesThePointControls)
{
    // max is the bar's maximum in half seconds: 180 s gives 360.
    struct Case {
        double seconds;
        int max;
        const char* total;
    };
    // 122.5 half-seconds round to even.
    for (const Case& c : { Case { 180, 360, "03:00.000" }, Case { 61.25, 122, "01:01.250" } }) {
        SCOPED_TRACE(c.total);
        // The colon of the total becomes a hyphen in the file name, e.g. 03-00.000.wav.
        const std::string path = Tone(std::string(c.total).replace(2, 1, "-") + ".wav", c.seconds);
        frame.LoadSourceFile(path);

        EXPECT_EQ(Bar()->Max(), c.max);
        EXPECT_EQ(Child<QLabel>("lbTotalTime")->text(), c.total);
        EXPECT_EQ(Child<QLabel>("lbCurrentTime")->text(), "00:00.000");
        EXPECT_EQ(StartText(), "00:00.000");
        EXPECT_EQ(EndText(), c.total);
        EXPECT_EQ(SliderAt(SliderNumber_1), 0);
        // The end marker starts at the slot's right edge, the pixel of the whole file.
        EXPECT_EQ(SliderAt(SliderNumber_2), Bar()->SlotWidth());
        EXPECT_EQ(frame.Cutter().SourceFile, path);
        EXPECT_EQ(Child<QLineEdit>("edtSourceFile")->text().toStdString(), path);
        for (const char* name :
            { "trackBarSource", "btnSourcePlay", "btnStartPoint", "edtStartPoint", "spinStartPoint",
                "btnEndPoint", "edtEndPoint", "spinEndPoint", "trackBarSeg", "btnSegPlay", "lbCurrentTime" })
            EXPECT_TRUE(Child<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(CutterFrameTest, BeforeAnySourceThePointControlsAreDisabled)
{
    // Without a source the playback and point controls stay off; opening and recording, checked
    // below, stay on.
    for (const char* name :
        { "trackBarSource", "btnSourcePlay", "edtStartPoint", "spinEndPoint", "btnSegPlay" })
        EXPECT_FALSE(Child<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(Child<QWidget>("btnOpenSource")->isEnabled());
    EXPECT_TRUE(Child<QWidget>("btnRecord")->isEnabled());
    EXPECT_TRUE(frame.Cutter().SourceFile.empty());
}

TEST_F(CutterFrameTest, OpenDialogLoadsThePickedFileAndCancellingKeepsTheSource)
{
    const std::string first = Tone("first.wav", 2);
    // The first open returns the tone; the empty path second stands for the user cancelling the
    // dialog.
    dialogs->files = { first, "" };
    Click("btnOpenSource");
    ASSERT_TRUE(frame.SourcePlayer);
    EXPECT_EQ(frame.Cutter().SourceFile, first);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].kind, BoxKind::OpenFile);
    EXPECT_EQ(dialogs->boxes[0].caption, "选择待剪切的音乐文件");
    // The filter shown is the program's own audio filter text.
    EXPECT_EQ(dialogs->boxes[0].text, OpenDialogFilter());

    const TPlayer* player = frame.SourcePlayer.get();
    Click("btnOpenSource");
    // The same player object after the cancelled open shows nothing was reloaded.
    EXPECT_EQ(frame.SourcePlayer.get(), player);
    EXPECT_EQ(frame.Cutter().SourceFile, first);
}

TEST_F(CutterFrameTest, AFileThatCannotBeOpenedKeepsTheCurrentSourcePlayingAndCuttable)
{
    writeWav(dir.file("song.wav"), sine(1000, 4.0, 8000, 1, 0.1));
    frame.LoadSourceFile(dir.file("song.wav"));
    SetPoints("00:00.500", "00:02.000");
    const TPlayer* player = frame.SourcePlayer.get();
    Click("btnSourcePlay");
    const std::string bad = dir.file("notes.mp3");
    // A text file with an .mp3 name fails to open as audio.
    std::ofstream(bad) << "not audio";

    dialogs->files = { bad };
    Click("btnOpenSource");
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[1].icon, DialogIcon::Error);
    EXPECT_EQ(dialogs->boxes[1].text, "文件打开失败：不支持的文件格式 " + bad + " (41)");
    EXPECT_EQ(frame.SourcePlayer.get(), player);
    EXPECT_EQ(frame.Cutter().SourceFile, dir.file("song.wav"));
    EXPECT_EQ(Child<QLineEdit>("edtSourceFile")->text().toStdString(), dir.file("song.wav"));
    EXPECT_EQ(StartText(), "00:00.500");
    EXPECT_EQ(EndText(), "00:02.000");
    // The output name still derives from song.wav, not from the file that failed.
    EXPECT_EQ(Child<QLineEdit>("edtOutFileName")->text(), "[铃]song.mp3");
    for (const char* name : { "btnSourcePlay", "edtStartPoint", "btnSegPlay", "checkEffect", "btnExecute" })
        EXPECT_TRUE(Child<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(frame.SourcePlayer->Playing());
    EXPECT_TRUE(Child<QTimer>("timerMain")->isActive());
    const std::uint32_t before = frame.SourcePlayer->PositionMs();
    // Playback goes on advancing after the failed open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.SourcePlayer->PositionMs() > before; }, 3000));
    Click("btnSourcePlay");

    dialogs->boxes.clear();
    // No declines opening the output folder that the completion question offers.
    dialogs->replies = { false };
    Click("btnExecute");
    EXPECT_EQ(dialogs->texts(), std::vector<std::string> { Done(dir.file("[铃]song.mp3")) });
    // The cut runs from 0.5 to 2.0 s, so the decoded file lasts about 1.5 s.
    EXPECT_NEAR(decodeWithEngine(dir.file("[铃]song.mp3")).seconds(), 1.5, 0.03);
}

// A time is typed as users write it and shown as the program writes times
// once committed; anything else is refused at once, by Enter or by leaving
// the box, with a message naming it, and the box goes back to its last
// point.
TEST_F(CutterFrameTest, TypedTimesReadAsUsersMeanThemAndAnythingElseIsRefusedAtOnce)
{
    Load(180); // 2 pixels a second
    struct Case {
        const char* typed;
        bool enter; // else the box is left
        const char* shown; // after the commit
    };
    // Accepted: minutes and seconds with one digit allowed, plain seconds, and up to three
    // fractional digits. Refused: units, three fields, 75 seconds after a colon, and a fourth
    // fractional digit.
    const Case cases[] = {
        { "1:5", true, "01:05.000" },
        { "90", false, "01:30.000" },
        { "1:05.5", true, "01:05.500" },
        { "0:27.25", false, "00:27.250" },
        { "1m5s", true, nullptr },
        { "", false, nullptr }, // all selected and deleted
        { "1:5:7", true, nullptr },
        { "1:75", false, nullptr },
        { "2.0005", true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetPoints("00:20.000", "02:00.000");
        dialogs->boxes.clear();
        TypePoint("edtEndPoint", c.typed, c.enter ? std::optional(Qt::Key_Return) : std::nullopt);
        if (!c.enter)
            Leave("edtEndPoint");
        if (c.shown) {
            EXPECT_EQ(EndText(), c.shown);
            EXPECT_TRUE(dialogs->boxes.empty());
        } else {
            EXPECT_EQ(EndText(), "02:00.000");
            EXPECT_EQ(dialogs->texts(), std::vector<std::string> { TypedTimeRefusal(c.typed) });
        }
        // Committed or refused, the end marker sits where the shown text maps: milliseconds to
        // half-second value to pixel.
        EXPECT_EQ(SliderAt(SliderNumber_2),
            Bar()->ValueToPixel(MsToSliderValue(TimeTextToMs(EndText().toStdString()))));
    }
    EXPECT_EQ(TypedTimeRefusal("1m5s"),
        "“1m5s”不是可以识别的时间。请输入“分:秒”或“秒”，秒后可带最多三位小数，例如 1:05、1:05.5、90 或 "
        "90.25。");

    // A point that reads follows the typing; one that does not read leaves
    // its marker where the last text that read put it ("1" before "1:").
    TypePoint("edtStartPoint", "1:30");
    // 1:30 is 90 s, pixel 180 at two a second; "1:" does not read, so the marker stays where "1"
    // put it, pixel 2.
    EXPECT_EQ(SliderAt(SliderNumber_1), 180);
    TypePoint("edtStartPoint", "1:");
    EXPECT_EQ(SliderAt(SliderNumber_1), 2);
}

// A typed point counts once committed, by Enter or by leaving its edit: it is
// kept within the source, or refused with the order message and put back.
// Until then an out-of-order text moves no marker, so the markers never show
// points the edits do not hold.
TEST_F(CutterFrameTest, ACommittedPointIsClampedToTheSourceOrRefusedOutOfOrder)
{
    Load(180); // 2 pixels a second
    // The refusal shown for a start not before the end.
    const std::string refused = "“开始时间”必须小于“结束时间”。";
    struct Case {
        const char* what;
        const char* edit;
        const char* typed; // into the emptied edit
        bool enter; // else the edit is left
        const char* start;
        const char* end;
        bool message;
    };
    // An end past the 3:00 source is clamped to it without a message; a start past the source is
    // refused like any start not before the end.
    const Case cases[] = {
        { "end beyond the source", "edtEndPoint", "5:00", true, "00:20.000", "03:00.000", false },
        { "start after the end", "edtStartPoint", "50", true, "00:20.000", "00:40.000", true },
        { "start at the end", "edtStartPoint", "0:40", false, "00:20.000", "00:40.000", true },
        { "start beyond the source", "edtStartPoint", "4:00", true, "00:20.000", "00:40.000", true },
        { "end at the start", "edtEndPoint", "20", true, "00:20.000", "00:40.000", true },
        { "end before the start", "edtEndPoint", "0:10", false, "00:20.000", "00:40.000", true },
        { "start in order", "edtStartPoint", "30", true, "00:30.000", "00:40.000", false },
        { "seconds with a fraction", "edtStartPoint", "10.5", false, "00:10.500", "00:40.000", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPoints("00:20.000", "00:40.000");
        dialogs->boxes.clear();
        auto* edit = Child<QLineEdit>(c.edit);
        TypePoint(c.edit, c.typed);
        if (c.message) {
            // Typed, not yet committed: the markers never show the points out
            // of order (the typed one stays where its last text in order put
            // it), and the other point's stays.
            EXPECT_LT(SliderAt(SliderNumber_1), SliderAt(SliderNumber_2));
            // With the points at 20 s and 40 s the untouched markers sit at pixels 40 and 80.
            if (c.edit == std::string("edtStartPoint"))
                EXPECT_EQ(SliderAt(SliderNumber_2), 80);
            else
                EXPECT_EQ(SliderAt(SliderNumber_1), 40);
        }
        if (c.enter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            Leave(c.edit);
        EXPECT_EQ(StartText(), c.start);
        EXPECT_EQ(EndText(), c.end);
        EXPECT_EQ(
            dialogs->texts(), c.message ? std::vector<std::string> { refused } : std::vector<std::string> {});
        // After the commit both markers match the edits' texts, refused or not.
        EXPECT_EQ(SliderAt(SliderNumber_1), Bar()->ValueToPixel(MsToSliderValue(TimeTextToMs(c.start))));
        EXPECT_EQ(SliderAt(SliderNumber_2), Bar()->ValueToPixel(MsToSliderValue(TimeTextToMs(c.end))));
    }
}

// A refused point goes back to the point accepted last, also when that one
// was typed and committed as it stood.
TEST_F(CutterFrameTest, ARefusedPointGoesBackToThePointCommittedLast)
{
    Load(180); // 2 pixels a second
    SetPoints("00:20.000", "00:40.000");
    // 30 is committed first, so 50, past the 40 s end, goes back to 30 s at pixel 60, not to the
    // 20 s of SetPoints.
    for (const char* typed : { "30", "50" })
        TypePoint("edtStartPoint", typed, Qt::Key_Return);
    EXPECT_EQ(StartText(), "00:30.000");
    EXPECT_EQ(SliderAt(SliderNumber_1), 60);
    EXPECT_EQ(dialogs->texts(), std::vector<std::string> { "“开始时间”必须小于“结束时间”。" });
}

// The page's buttons take no focus, so a preview or a cut can start while a
// point is still being typed: it takes the point as typed, and a text that
// does not read is the error of its text, not an older point.
TEST_F(CutterFrameTest, APointStillBeingTypedIsThePointThePreviewTakes)
{
    Load(60);
    SetPoints("00:20.000", "00:40.000");
    // Typed but not committed; the preview still takes 30 s as its start.
    TypePoint("edtStartPoint", "30");
    Click("btnSegPlay");
    ASSERT_TRUE(frame.SegmentPlayer->Playing());
    EXPECT_EQ(frame.SegmentPlayer->RangeStart(), 30000u);
    EXPECT_EQ(frame.SegmentPlayer->RangeEnd(), 40000u);
    Click("btnSegPlay");

    TypePoint("edtEndPoint", "0:");
    // "0:" does not read, so the call throws instead of using the older 40 s end; called directly,
    // the error reaches the test with no box shown.
    EXPECT_THROW(frame.StartSegmentPreview(), AppError);
    EXPECT_FALSE(frame.SegmentPlayer->Playing());
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(CutterFrameTest, SpinButtonsStepByThreeHundredMillisecondsWithinTheFile)
{
    Load(180);
    struct Case {
        const char* edit;
        const char* spin;
        bool up;
        const char* before;
        const char* after;
        int pixel; // of the edit's own slider
    };
    // 300 ms steps stop at 0 and at the 3:00 end: 0.2 s down gives 0, 2:59.8 up gives 3:00. Both
    // 1.3 s and 1.7 s land on pixel 3, the nearest half second.
    const Case cases[] = {
        { "edtStartPoint", "spinStartPoint", false, "00:00.200", "00:00.000", 0 },
        { "edtStartPoint", "spinStartPoint", true, "00:01.000", "00:01.300", 3 },
        { "edtEndPoint", "spinEndPoint", true, "02:59.800", "03:00.000", 360 },
        { "edtEndPoint", "spinEndPoint", false, "00:02.000", "00:01.700", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.before);
        Child<QLineEdit>(c.edit)->setText(QString::fromLatin1(c.before));
        auto* spin = Child<TSpinButton>(c.spin);
        QTest::mouseClick(c.up ? spin->TopButton() : spin->BottomButton(), Qt::LeftButton);
        EXPECT_EQ(Child<QLineEdit>(c.edit)->text(), c.after);
        EXPECT_EQ(
            SliderAt(c.edit == std::string("edtStartPoint") ? SliderNumber_1 : SliderNumber_2), c.pixel);
    }
}

TEST_F(CutterFrameTest, DraggingARangeSliderPastTheOtherUpdatesBothPoints)
{
    Load(180);
    SetPoints("00:10.000", "00:20.000");
    ASSERT_EQ(SliderAt(SliderNumber_1), 20);
    ASSERT_EQ(SliderAt(SliderNumber_2), 40);

    // Slider 1 goes from pixel 20 (10 s) to 60 (30 s), past slider 2 at 40; both points become 30
    // s and slider 2 is pushed to 60.
    Drag(Bar(), SlotLeft + 20, SlotLeft + 60, RangeY);
    EXPECT_EQ(StartText(), "00:30.000");
    EXPECT_EQ(EndText(), "00:30.000");
    EXPECT_EQ(SliderAt(SliderNumber_2), 60);

    // Where both stand, slider 2 is grabbed.
    Drag(Bar(), SlotLeft + 60, SlotLeft + 30, RangeY);
    EXPECT_EQ(StartText(), "00:15.000");
    EXPECT_EQ(EndText(), "00:15.000");
    EXPECT_EQ(SliderAt(SliderNumber_1), 30);
}

// The bar counts half seconds: its last step lay up to 250 ms beyond the end
// (a 61.300 s file showed 01:01.500, and its cut then warned of an early end)
// or before it.
TEST_F(CutterFrameTest, AnEndDraggedToTheBarsEndIsTheFilesEndAndItsCutWarnsOfNothing)
{
    // 61.3 s is 122.6 half seconds and 61.2 s is 122.4, so the last step lands at 61.5 s or 61.0
    // s, each 200 ms off the file's end.
    for (const double seconds : { 61.3, 61.2 }) {
        SCOPED_TRACE(seconds);
        Load(seconds);
        const int right = SlotLeft + Bar()->SlotWidth();
        // The end is first pulled in to pixel 300, then dragged 20 pixels past the slot's right
        // edge, which pins it at the bar's last step.
        Drag(Bar(), right, SlotLeft + 300, RangeY);
        Drag(Bar(), SlotLeft + 300, right + 20, RangeY);
        // The expected end is the file's own length, e.g. 61300 ms, shown as 01:01.300.
        const std::string end = MsToTimeText(static_cast<std::uint32_t>(std::lround(seconds * 1000)));
        EXPECT_EQ(EndText().toStdString(), end);

        SetPoints("01:00.000", end.c_str());
        const std::string name = "end" + std::to_string(m_cuts++) + ".mp3";
        Child<QLineEdit>("edtOutFileName")->setText(QString::fromStdString(name));
        dialogs->replies = { false };
        // A single completion question, with no early-end warning, shows the end matched the file.
        Click("btnExecute");
        EXPECT_EQ(dialogs->texts(), std::vector<std::string> { Done(dir.file(name)) });
    }
}

TEST_F(CutterFrameTest, SourcesOfHundredMinutesOrMoreGetThreeMinuteDigits)
{
    // One sample per millisecond keeps 100 minutes small.
    const std::string path = dir.file("long.wav");
    // 6,001,000 samples at 1000 a second last 100 minutes and 1 second.
    writeWav(path, Signal { 1000, 1, std::vector<float>(6'001'000, 0.1f) }, 8);
    frame.LoadSourceFile(path);
    EXPECT_EQ(EndText(), "100:01.000");
    EXPECT_EQ(StartText(), "000:00.000");
    EXPECT_EQ(SliderAt(SliderNumber_2), Bar()->SlotWidth());

    Child<QLineEdit>("edtStartPoint")->setText("050:00.000");
    // 50 minutes is 3,000,000 ms, half-second value 6000.
    EXPECT_EQ(SliderAt(SliderNumber_1), Bar()->ValueToPixel(6000));
    Drag(Bar(), SlotLeft + Bar()->SlotWidth(), SlotLeft + Bar()->SlotWidth() - 1, RangeY);
    // After a one-pixel drag of the end marker left from the slot end, the end still reads
    // 100:01.000.
    EXPECT_EQ(EndText(), "100:01.000");

    // A short file loaded next goes back to two minute digits.
    Load(3);
    EXPECT_EQ(StartText(), "00:00.000");
    EXPECT_EQ(EndText(), "00:03.000");
}

TEST_F(CutterFrameTest, StartNotBeforeEndRefusesThePreview)
{
    Load(20);
    SetPoints("00:10.000", "00:10.000");
    Click("btnSegPlay");
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].kind, BoxKind::Message);
    EXPECT_EQ(dialogs->boxes[0].text, "“开始时间”必须小于“结束时间”。");
    EXPECT_FALSE(frame.SegmentPlayer->Playing());
    EXPECT_EQ(SegCaption(), "片段试听");

    // Order is checked to the millisecond: 9.999 s against 10 s is refused, 10.001 s is accepted.
    SetPoints("00:10.000", "00:09.999");
    EXPECT_FALSE(frame.ValidateCutPoints());
    SetPoints("00:10.000", "00:10.001");
    const std::optional<TCutPoints> points = frame.ValidateCutPoints();
    ASSERT_TRUE(points);
    EXPECT_EQ(points->StartMs, 10000u);
    EXPECT_EQ(points->EndMs, 10001u);
}

TEST_F(CutterFrameTest, PreviewStartsAtTheThumbsOffsetAndATickShowsProgressThroughTheRange)
{
    Load(12);
    SetPoints("00:00.000", "00:10.000");
    // Thumb 15 of 30 steps is halfway through the 10 s range, so play starts at 5 s; the 300 ms
    // window leaves room for playback already under way.
    Child<QSlider>("trackBarSeg")->setValue(15);
    Click("btnSegPlay");
    ASSERT_TRUE(frame.SegmentPlayer->Playing());
    EXPECT_EQ(SegCaption(), "停止");
    EXPECT_TRUE(Child<QTimer>("timerSeg")->isActive());
    EXPECT_GE(frame.SegmentPlayer->PositionMs(), 5000u);
    EXPECT_LT(frame.SegmentPlayer->PositionMs(), 5300u);
    EXPECT_EQ(frame.SegmentPlayer->RangeStart(), 0u);
    EXPECT_EQ(frame.SegmentPlayer->RangeEnd(), 10000u);

    frame.SegmentPlayer->SeekMs(6000);
    Tick("timerSeg");
    // 6 s into the 10 s range is 6/10 of 30 steps, thumb 18.
    EXPECT_EQ(SegThumb(), 18);

    Click("btnSegPlay");
    EXPECT_FALSE(frame.SegmentPlayer->Playing());
    EXPECT_EQ(SegCaption(), "片段试听");
    EXPECT_EQ(SegThumb(), 0);
    EXPECT_FALSE(Child<QTimer>("timerSeg")->isActive());

    // At the last step there is nothing left to play.
    Child<QSlider>("trackBarSeg")->setValue(30);
    Click("btnSegPlay");
    EXPECT_FALSE(frame.SegmentPlayer->Playing());
    EXPECT_EQ(SegThumb(), 0);
    EXPECT_EQ(SegCaption(), "片段试听");
}

TEST_F(CutterFrameTest, ReleasingTheThumbJumpsWithinThePreviewOrStopsItAtTheLastStep)
{
    Load(12);
    SetPoints("00:00.000", "00:10.000");
    auto* seg = Child<QSlider>("trackBarSeg");
    Click("btnSegPlay");
    ASSERT_TRUE(frame.SegmentPlayer->Playing());

    // (61 - 7) / 107 x 30 = 15.1: step 15, 5 s into the range.
    Mouse(seg, QEvent::MouseButtonPress, 61, 12, Qt::LeftButton);
    EXPECT_EQ(seg->value(), 15);
    // While the thumb is held the preview timer is off; it runs again after release.
    EXPECT_FALSE(Child<QTimer>("timerSeg")->isActive());
    Mouse(seg, QEvent::MouseButtonRelease, 61, 12, Qt::NoButton);
    EXPECT_TRUE(frame.SegmentPlayer->Playing());
    EXPECT_TRUE(Child<QTimer>("timerSeg")->isActive());
    EXPECT_GE(frame.SegmentPlayer->PositionMs(), 5000u);
    EXPECT_LT(frame.SegmentPlayer->PositionMs(), 5300u);

    Mouse(seg, QEvent::MouseButtonPress, 61, 12, Qt::LeftButton);
    Mouse(seg, QEvent::MouseMove, 200, 12, Qt::LeftButton);
    // x = 200 lies past the groove, so the thumb reaches the last step, 30, and releasing there
    // stops the preview.
    EXPECT_EQ(seg->value(), 30);
    Mouse(seg, QEvent::MouseButtonRelease, 200, 12, Qt::NoButton);
    EXPECT_FALSE(frame.SegmentPlayer->Playing());
    EXPECT_EQ(SegCaption(), "片段试听");
    EXPECT_EQ(seg->value(), 0);
}

TEST_F(CutterFrameTest, KeysNeverMoveTheSegmentThumb)
{
    Load(3);
    auto* seg = Child<QSlider>("trackBarSeg");
    seg->setValue(10);
    // Arrow, page and home/end keys sent to the thumb itself leave its value at 10.
    for (Qt::Key key : { Qt::Key_Right, Qt::Key_Left, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home })
        QTest::keyClick(seg, key);
    EXPECT_EQ(seg->value(), 10);
}

TEST_F(CutterFrameTest, PreviewStopsAtTheEndPointAndResetsCaptionAndThumb)
{
    Load(3);
    SetPoints("00:00.500", "00:01.000");
    Click("btnSegPlay");
    ASSERT_TRUE(frame.SegmentPlayer->Playing());
    // The range runs from 0.5 to 1.0 s, so playback ends by itself well within the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.SegmentPlayer->Playing(); }, 5000));
    EXPECT_EQ(SegCaption(), "片段试听");
    EXPECT_EQ(SegThumb(), 0);
    EXPECT_FALSE(Child<QTimer>("timerSeg")->isActive());
}

TEST_F(CutterFrameTest, WholeFilePlaybackAndPreviewNeverSoundTogether)
{
    Load(5);
    SetPoints("00:00.000", "00:04.000");
    Click("btnSourcePlay");
    ASSERT_TRUE(frame.SourcePlayer->Playing());
    EXPECT_EQ(SourcePlayImage(), 1);
    EXPECT_TRUE(Child<QTimer>("timerMain")->isActive());
    // Playing a little first puts the paused position above zero.
    QTest::qWait(100);

    Click("btnSegPlay");
    EXPECT_FALSE(frame.SourcePlayer->Playing());
    EXPECT_EQ(SourcePlayImage(), 0);
    EXPECT_FALSE(Child<QTimer>("timerMain")->isActive());
    EXPECT_TRUE(frame.SegmentPlayer->Playing());
    const std::uint32_t paused = frame.SourcePlayer->PositionMs();
    EXPECT_GT(paused, 0u);

    Click("btnSourcePlay");
    EXPECT_FALSE(frame.SegmentPlayer->Playing());
    EXPECT_EQ(SegCaption(), "片段试听");
    EXPECT_TRUE(frame.SourcePlayer->Playing());
    // The source resumes from where the preview paused it, not from the start.
    EXPECT_GE(frame.SourcePlayer->PositionMs(), paused);
    EXPECT_EQ(SourcePlayImage(), 1);
}

TEST_F(CutterFrameTest, NaturalEndOfTheFileResetsButtonLabelAndSlider)
{
    Load(1);
    Click("btnSourcePlay");
    // Waiting for the label to move first makes the later reset to 00:00.000 a real return, not
    // the starting text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Child<QLabel>("lbCurrentTime")->text() != "00:00.000"; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.SourcePlayer->Playing(); }, 5000));
    EXPECT_EQ(SourcePlayImage(), 0);
    EXPECT_EQ(Child<QLabel>("lbCurrentTime")->text(), "00:00.000");
    EXPECT_EQ(SliderAt(SliderNumber_Main), 0);
    EXPECT_FALSE(Child<QTimer>("timerMain")->isActive());

    Click("btnSourcePlay");
    EXPECT_TRUE(frame.SourcePlayer->Playing());
    EXPECT_LT(frame.SourcePlayer->PositionMs(), 300u) << "plays again from the beginning";
}

TEST_F(CutterFrameTest, ReleasingTheMainSliderSeeksWithoutStartingPlayback)
{
    Load(180);
    auto* bar = Bar();
    Mouse(bar, QEvent::MouseButtonPress, SlotLeft, MainY, Qt::LeftButton);
    Mouse(bar, QEvent::MouseMove, SlotLeft + 120, MainY, Qt::LeftButton);
    // Pixel 120 at two a second is 60 s; the label follows the drag before release.
    EXPECT_EQ(Child<QLabel>("lbCurrentTime")->text(), "01:00.000");
    Mouse(bar, QEvent::MouseButtonRelease, SlotLeft + 120, MainY, Qt::NoButton);

    EXPECT_FALSE(frame.SourcePlayer->Playing());
    EXPECT_EQ(frame.SourcePlayer->PositionMs(), 60000u);
    // The position display keeps running, though nothing plays.
    EXPECT_TRUE(Child<QTimer>("timerMain")->isActive());
    Click("btnSourcePlay");
    EXPECT_GE(frame.SourcePlayer->PositionMs(), 60000u);

    // A range slider's press leaves the position display running.
    Mouse(bar, QEvent::MouseButtonPress, SlotLeft, RangeY, Qt::LeftButton);
    EXPECT_TRUE(Child<QTimer>("timerMain")->isActive());
    Mouse(bar, QEvent::MouseButtonRelease, SlotLeft, RangeY, Qt::NoButton);
    // The tick sets the main marker from the player, still at about 60 s, pixel 120.
    Tick("timerMain");
    EXPECT_EQ(SliderAt(SliderNumber_Main), 120);
}

TEST_F(CutterFrameTest, PointButtonsTakeThePlaybackPosition)
{
    Load(180);
    frame.SourcePlayer->SeekMs(12345);
    Click("btnStartPoint");
    frame.SourcePlayer->SeekMs(23456);
    Click("btnEndPoint");
    EXPECT_EQ(StartText(), "00:12.345");
    EXPECT_EQ(EndText(), "00:23.456");
    // 12.345 s is 24.69 half seconds, rounded to 25; 23.456 s is 46.912, rounded to 47.
    EXPECT_EQ(SliderAt(SliderNumber_1), 25);
    EXPECT_EQ(SliderAt(SliderNumber_2), 47);
}

TEST_F(CutterFrameTest, LoadingAnotherFileStopsAndReplacesThePlayers)
{
    Load(5);
    SetPoints("00:00.000", "00:04.000");
    Click("btnSegPlay");
    ASSERT_TRUE(frame.SegmentPlayer->Playing());
    Load(3);
    // Loading stops the preview and resets its caption; the end follows the new 3 s file.
    EXPECT_FALSE(frame.SegmentPlayer->Playing());
    EXPECT_EQ(SegCaption(), "片段试听");
    EXPECT_EQ(EndText(), "00:03.000");
    // A stop of the freed player, still on its way, finds nothing to do.
    QTest::qWait(200);
    EXPECT_TRUE(dialogs->boxes.empty());
}

// The whole way from the page's controls to the file: both formats, the
// effect group's gain, and the completion question answered No. With the
// master switch off, the boxes below it change nothing, not even the tempo.
TEST_F(CutterFrameTest, StartCutWritesTheSegmentWithTheGroupsEffectsInTheChosenFormat)
{
    writeWav(dir.file("song.wav"), sine(1000, 4.0, 44100, 2, 0.1));
    frame.LoadSourceFile(dir.file("song.wav"));
    EXPECT_EQ(Child<QLineEdit>("edtOutFileName")->text(), "[铃]song.mp3");
    SetPoints("00:00.500", "00:03.000");
    // Gain and tempo are ticked while the master effect switch is off, so plain.mp3 must come out
    // unchanged.
    Child<QCheckBox>("checkGain")->setChecked(true);
    Child<QCheckBox>("checkTempo")->setChecked(true);
    // One No per completion question, three cuts in all.
    dialogs->replies = { false, false, false };
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("plain.mp3"));
    Click("btnExecute");

    Click("checkEffect");
    // The master switch goes on and tempo off, leaving only the gain for the next two cuts.
    Click("checkTempo");
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("ring.mp3"));
    Click("btnExecute");
    // The M4R action cuts the same segment with the same effects to ring.m4r.
    Child<QAction>("miM4r")->trigger();

    EXPECT_EQ(dialogs->texts(),
        std::vector<std::string>(
            { Done(dir.file("plain.mp3")), Done(dir.file("ring.mp3")), Done(dir.file("ring.m4r")) }));
    const Signal plain = decodeWithEngine(dir.file("plain.mp3"));
    // 0.5 to 3.0 s is 2.5 s.
    EXPECT_NEAR(plain.seconds(), 2.5, 0.03);
    // The MP3 encoder itself takes a little off a pure tone: its gain counts
    // from the plain cut.
    const double plainDb = rmsDb(plain.mono(0.5, 2.0));
    const double sourceDb = rmsDb(sine(1000, 1.0, 44100, 1, 0.1).mono(0, 1));
    struct Case {
        const char* name;
        double referenceDb;
    };
    for (const Case c : { Case { "ring.mp3", plainDb }, Case { "ring.m4r", sourceDb } }) {
        SCOPED_TRACE(c.name);
        const Signal cut = decodeWithEngine(dir.file(c.name));
        EXPECT_NEAR(cut.seconds(), 2.5, 0.03);
        // About 5 dB above the reference; the M4R counts from the source tone itself.
        EXPECT_NEAR(rmsDb(cut.mono(0.5, 2.0)) - c.referenceDb, 5.0, 0.3);
    }
}

TEST_F(CutterFrameTest, StartCutRefusalsWriteNothing)
{
    Load(3);
    // A directory named folder.mp3 makes that output path a folder.
    std::filesystem::create_directory(dir.file("folder.mp3"));
    const auto before = std::filesystem::directory_iterator(dir.path());
    // The entry count taken now is compared at the end, so any file written by a refused cut would
    // show.
    const std::size_t files = std::distance(before, std::filesystem::directory_iterator());

    SetPoints("00:02.000", "00:01.000");
    Click("btnExecute");
    // A name with a question mark is refused before any question.
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("a?b.mp3"));
    SetPoints("00:00.000", "00:01.000");
    Click("btnExecute");
    // The cut job's own refusal reaches the error report from the click.
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("folder.mp3"));
    // Yes to overwrite lets the request reach the cut job, which refuses the directory.
    dialogs->replies = { true };
    Click("btnExecute");

    ASSERT_EQ(dialogs->boxes.size(), 4u);
    EXPECT_EQ(dialogs->boxes[0].text, "“开始时间”必须小于“结束时间”。");
    EXPECT_EQ(dialogs->boxes[1].text.rfind("输出文件名不能包含如下字符：", 0), 0u);
    EXPECT_EQ(dialogs->boxes[2].text, "文件“folder.mp3”已经存在，是否覆盖？");
    EXPECT_EQ(dialogs->boxes[3].icon, DialogIcon::Error);
    EXPECT_EQ(dialogs->boxes[3].text.rfind("输出文件不能是一个目录", 0), 0u);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        static_cast<std::ptrdiff_t>(files));
}

// What users met: with 设为结束 clicked last, Space moved the end point
// instead of pausing.
TEST_F(CutterFrameTest, SpacePlaysAndPausesAfterAPointButtonWithoutTakingThePointAgain)
{
    Load(10);
    ShowActive();
    Key(Qt::Key_Space);
    ASSERT_TRUE(frame.SourcePlayer->Playing());
    EXPECT_EQ(SourcePlayImage(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.SourcePlayer->PositionMs() > 300; }, 3000));
    // Clicking the end button must leave the focus elsewhere, so Space below does not press it
    // again.
    QTest::mouseClick(Child<QPushButton>("btnEndPoint"), Qt::LeftButton);
    const QString end = EndText();
    EXPECT_NE(end, "00:10.000");
    EXPECT_NE(QApplication::focusWidget(), Child<QWidget>("btnEndPoint"));

    // Paused, the label shows the very point the buttons take.
    QTest::qWait(250);
    Key(Qt::Key_Space);
    EXPECT_FALSE(frame.SourcePlayer->Playing());
    EXPECT_EQ(SourcePlayImage(), 0);
    EXPECT_EQ(EndText(), end);
    // The label shows the player's exact position, not the last timer tick.
    EXPECT_EQ(CurrentTime(), MsToTimeText(frame.SourcePlayer->PositionMs()));
    QTest::mouseClick(Child<QPushButton>("btnStartPoint"), Qt::LeftButton);
    EXPECT_EQ(StartText().toStdString(), CurrentTime());

    Key(Qt::Key_Space);
    EXPECT_TRUE(frame.SourcePlayer->Playing());
    EXPECT_EQ(EndText(), end);
}

TEST_F(CutterFrameTest, KeysSetThePointsAndMoveThePlayPositionWithinTheFile)
{
    // At 44100 Hz most milliseconds fall between samples: the steps must
    // still add up exactly.
    writeWav(dir.file("song.wav"), sine(440, 10, 44100, 1, 0.2));
    frame.LoadSourceFile(dir.file("song.wav"));
    ShowActive();
    // 5003 ms is 220632.3 frames at 44.1 kHz, between two samples.
    frame.SourcePlayer->SeekMs(5003);
    const std::uint32_t from = frame.SourcePlayer->PositionMs();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t moved; // from where it started
    };
    // Right adds 1 s, Shift+Right 100 ms, Left takes 1 s, Shift+Left 100 ms; moved is the running
    // total: 1000, 1100, 100, 0.
    const Case moves[] = {
        { Qt::Key_Right, Qt::NoModifier, 1000 },
        { Qt::Key_Right, Qt::ShiftModifier, 1100 },
        { Qt::Key_Left, Qt::NoModifier, 100 },
        { Qt::Key_Left, Qt::ShiftModifier, 0 },
    };
    for (const Case& c : moves) {
        Key(c.key, c.modifiers);
        EXPECT_EQ(frame.SourcePlayer->PositionMs(), from + c.moved);
        EXPECT_EQ(CurrentTime(), MsToTimeText(from + c.moved));
    }
    // Back at about 5 s, the main marker is at half-second value 10.
    EXPECT_EQ(SliderAt(SliderNumber_Main), Bar()->ValueToPixel(10));
    Key(Qt::Key_B);
    EXPECT_EQ(StartText().toStdString(), MsToTimeText(from));
    frame.SourcePlayer->SeekMs(9500);
    Key(Qt::Key_Right);
    // From 9.5 s a one-second step stops at the 10 s end.
    EXPECT_EQ(CurrentTime(), "00:10.000");
    Key(Qt::Key_N);
    EXPECT_EQ(EndText(), "00:10.000");
    frame.SourcePlayer->SeekMs(500);
    Key(Qt::Key_Left);
    // From 0.5 s a one-second step back stops at zero.
    EXPECT_EQ(CurrentTime(), "00:00.000");
    EXPECT_FALSE(frame.SourcePlayer->Playing()) << "moving the position plays nothing";

    dialogs->files = { "" };
    // Ctrl+O opens the dialog; the empty path answers it as cancelled.
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].kind, BoxKind::OpenFile);
}

TEST_F(CutterFrameTest, InThePointEditsSpaceAndTheLettersStayKeysWhileTheNameEditTakesThemAsText)
{
    Load(10);
    ShowActive();
    auto* start = Child<QLineEdit>("edtStartPoint");
    start->setFocus();
    frame.SourcePlayer->SeekMs(2000);
    // In a point edit N sets the end from the 2 s position instead of being typed.
    Key(Qt::Key_N);
    EXPECT_EQ(EndText(), "00:02.000");
    EXPECT_EQ(StartText(), "00:00.000");
    Key(Qt::Key_Space);
    EXPECT_TRUE(frame.SourcePlayer->Playing());
    Key(Qt::Key_Space);
    EXPECT_FALSE(frame.SourcePlayer->Playing());

    auto* name = Child<QLineEdit>("edtOutFileName");
    name->setFocus();
    name->clear();
    for (const Qt::Key key : { Qt::Key_B, Qt::Key_Space, Qt::Key_N })
        Key(key);
    // B, Space and N become text in the name edit; case is left out of the comparison.
    EXPECT_EQ(name->text().toLower(), "b n");
    EXPECT_FALSE(frame.SourcePlayer->Playing());
    EXPECT_EQ(StartText(), "00:00.000");
    EXPECT_EQ(EndText(), "00:02.000");
}

TEST_F(CutterFrameTest, PlusMinusAndZeroZoomTheWaveformAroundThePlayPositionWhileEditsKeepTheirText)
{
    Load(60);
    ShowActive();
    frame.SourcePlayer->SeekMs(30000);
    auto* wave = Child<TWaveformView>("waveSource");
    const int x = wave->MsToX(30000);
    const double fit = wave->Zoom().FramesPerPixel();
    Key(Qt::Key_Plus);
    Key(Qt::Key_Equal);
    // Plus and Equal each zoom in by two, so two presses give a quarter of the fitted frames per
    // pixel.
    EXPECT_DOUBLE_EQ(wave->Zoom().FramesPerPixel(), fit / 4);
    EXPECT_NEAR(wave->MsToX(30000), x, 1) << "the play position stays where it showed";
    Key(Qt::Key_Minus);
    // Minus zooms out by two, to half the fitted value.
    EXPECT_DOUBLE_EQ(wave->Zoom().FramesPerPixel(), fit / 2);

    auto* name = Child<QLineEdit>("edtOutFileName");
    name->setFocus();
    name->clear();
    Key(Qt::Key_0);
    Key(Qt::Key_Minus);
    // In the name edit 0 and minus are typed text, and the zoom stays at half.
    EXPECT_EQ(name->text(), "0-");
    EXPECT_DOUBLE_EQ(wave->Zoom().FramesPerPixel(), fit / 2);
    Child<QLineEdit>("edtSourceFile")->setFocus();
    Key(Qt::Key_0);
    EXPECT_TRUE(wave->Zoom().Fitted()) << "the read-only name gives the key up";
}

// An .m4r longer than the phone plays, after the tempo change, asks first.
TEST_F(CutterFrameTest, RingtonesLongerThanFortySecondsAskWhetherToKeepTheFirstForty)
{
    struct Case {
        const char* name;
        double seconds;
        bool tempo; // the effect group's +20 %
        std::optional<DialogReply> reply; // none: no question
        const char* end; // after the question
        double written; // seconds after decoding; 0: nothing written
    };
    // 45 s asks, and Cancel writes nothing while No writes all 45 s. 40 s is exactly the limit and
    // asks nothing; at +20 % 45 s lasts 37.5 s. For 60 s at +20 %, Yes moves the end to 40 × 1.2 =
    // 48 s, written as 40 s.
    const Case cases[] = {
        { "cancel", 45, false, DialogReply::Cancel, "00:45.000", 0 },
        { "no", 45, false, DialogReply::No, "00:45.000", 45 },
        { "limit", 40, false, std::nullopt, "00:40.000", 40 },
        { "faster", 45, true, std::nullopt, "00:45.000", 37.5 },
        { "yes", 60, true, DialogReply::Yes, "00:48.000", 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.seconds);
        if (c.tempo) {
            Click("checkEffect");
            Child<QCheckBox>("checkTempo")->setChecked(true);
        }
        Child<QLineEdit>("edtOutFileName")->setText(QString::fromLatin1(c.name));
        // choices answer the three-way length question, replies the completion question.
        if (c.reply)
            dialogs->choices = { *c.reply };
        if (c.written > 0)
            dialogs->replies = { false };
        Child<QAction>("miM4r")->trigger();

        EXPECT_EQ(EndText(), c.end);
        std::vector<BoxKind> kinds;
        for (const Box& box : dialogs->boxes)
            kinds.push_back(box.kind);
        std::vector<BoxKind> expected;
        if (c.reply)
            expected.push_back(BoxKind::QuestionOrCancel);
        if (c.written > 0)
            expected.push_back(BoxKind::Question);
        EXPECT_EQ(kinds, expected);
        const std::string output = dir.file(std::string(c.name) + ".m4r");
        if (c.written > 0)
            EXPECT_NEAR(decodeWithEngine(output).seconds(), c.written, 0.05);
        else
            EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(CutterFrameTest, TheRingtoneQuestionTellsTheLengthAfterTheTempoAndOffersToKeepFortySeconds)
{
    Load(60);
    // 50.001 s at +20 % lasts 41.6675 s, told rounded up as 41.7.
    SetPoints("00:05.000", "00:55.001");
    Click("checkEffect");
    Click("checkTempo");
    dialogs->choices = { DialogReply::Cancel };
    Child<QAction>("miM4r")->trigger();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].caption, "铃声太长");
    EXPECT_EQ(dialogs->boxes[0].text,
        "这段铃声剪切后长 41.7 秒，而 iPhone 只播放铃声的前 40 秒。\r\r"
        "要只保留前 40 秒吗？选“否”按原长度剪切，选“取消”不剪切。");
    EXPECT_EQ(dialogs->boxes[0].defaultReply, DialogReply::Yes);

    // An MP3 is no ringtone of the phone's.
    dialogs->boxes.clear();
    dialogs->replies = { false };
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("long.mp3"));
    // The long cut goes straight to the completion question in MP3, with no length question.
    Child<QAction>("miMp3")->trigger();
    EXPECT_EQ(dialogs->texts(), std::vector<std::string> { Done(dir.file("long.mp3")) });
}

} // namespace

namespace {

TEST_F(CutterFrameTest, ADroppedAudioFileBecomesTheSourceTheFirstOfSeveral)
{
    const std::string notes = dir.file("notes.txt");
    std::ofstream(notes) << "not audio";
    const std::string first = Tone("我的 歌 1.wav", 1);
    const std::string second = Tone("second song.wav", 1);
    std::filesystem::create_directories(dir.path() / "专辑 B");
    const std::string inFolder = Tone("专辑 B/a song.wav", 1);
    Tone("专辑 B/b.wav", 1);
    std::ofstream(dir.file("专辑 B/0 cover.jpg")) << "picture";
    std::filesystem::create_directory(dir.path() / "empty");

    const auto source = [this] { return frame.Cutter().SourceFile; };
    // With several files dropped, the text file is passed over and the first audio file in the
    // list becomes the source.
    EXPECT_TRUE(DropFiles(&frame, *FileDrag({ notes, first, second })));
    EXPECT_EQ(source(), first);
    EXPECT_EQ(Child<QLineEdit>("edtSourceFile")->text().toStdString(), first);
    EXPECT_TRUE(frame.SourcePlayer);
    // In the folder, a song.wav comes before b.wav by name; the cover picture is no audio.
    EXPECT_TRUE(DropFiles(&frame, *FileDrag({ dir.file("专辑 B") })));
    EXPECT_EQ(source(), inFolder) << "a folder gives its first audio file by name";
    EXPECT_TRUE(dialogs->boxes.empty());

    // A file that is no audio is opened all the same, so the user learns why
    // nothing changes.
    EXPECT_TRUE(DropFiles(&frame, *FileDrag({ notes })));
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Error);
    EXPECT_EQ(source(), inFolder);

    // An empty folder and a missing file give nothing to open, so the drag is refused on entry.
    EXPECT_FALSE(DragEnter(&frame, *FileDrag({ dir.file("empty"), dir.file("gone.wav") })));
    EXPECT_EQ(source(), inFolder);
}

// The preference reaches both previews and the cut; a file without it gets
// it written, switched on.
TEST_F(CutterFrameTest, EdgeRampsPreferenceReachesThePreviewsAndTheCut)
{
    for (const int stored : { 0, 1 }) {
        SCOPED_TRACE(stored);
        const std::string ini = dir.file("stored" + std::to_string(stored) + ".ini");
        std::ofstream(ini) << "[Cutter]\nEdgeRamps=" << stored << "\n";
        TPreferenceDataModule preferences(ini);
        frame.LoadPreferences(preferences);
        Load(1.0);
        SetPoints("00:00.000", "00:00.500");
        // The effect preview gets the stored value, and stopping it leaves the segment player and
        // the cut with the same value.
        frame.StartEffectPreview();
        ASSERT_TRUE(frame.EffectPlayer);
        EXPECT_EQ(frame.EffectPlayer->RampEdges, stored == 1);
        frame.StopEffectPreview();
        EXPECT_EQ(frame.SegmentPlayer->RampEdges, stored == 1);
        EXPECT_EQ(frame.Cutter().RampEdges, stored == 1);
    }

    const std::string fresh = dir.file("fresh.ini");
    {
        TPreferenceDataModule preferences(fresh);
        frame.LoadPreferences(preferences);
    }
    // The file is read after the block has destroyed the preferences object; by then it holds
    // EdgeRamps=1.
    std::ifstream written(fresh);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("EdgeRamps=1"), std::string::npos) << text;
}

} // namespace
