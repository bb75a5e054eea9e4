/*
 * Tests the cutter page's keys and undo by driving it in an active window with simulated input.
 * The fixture helpers load a fresh sine WAV, show the frame, and send keys, typed text and mouse
 * drags to named child widgets. Each test then reads back the time boxes, the player position, the
 * waveform zoom, the effect switches and the range slider handles. One test checks which focus
 * owners let the page keys act. Another walks a series of point and effect changes through undo
 * and redo. The last checks that undo reaches past a hundred steps.
 */
#include "cutter/ui/cutter_keys.h"

#include "base/time_text.h"
#include "controls/multi_slider_trackbar.h"
#include "controls/spin_button.h"
#include "cutter/ui/cutter_page_fixture.h"
#include "cutter/ui/source_time_scale.h"
#include "cutter/ui/waveform_view.h"
#include "jobs/player.h"
#include "support/signal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace zvtest;

namespace {

// trackBarSource's slot starts at x = 9; y = 20 hits only the range sliders.
constexpr int SlotLeft = 9;
constexpr int RangeY = 20;

// The page shown in the active window, as the user has it.
class CutterKeysTest : public CutterPageFixture {
protected:
    void Load(double seconds)
    {
        // The counter gives each load in one test its own file name, so a second Load writes
        // source2.wav beside source1.wav.
        const std::string path = dir.file("source" + std::to_string(++m_loads) + ".wav");
        writeWav(path, sine(440, seconds, 8000, 1, 0.2));
        frame.LoadSourceFile(path);
        // Drops message boxes recorded while loading, so later checks see only boxes raised after
        // the load.
        dialogs->boxes.clear();
    }
    void ShowActive()
    {
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
    // A key pressed wherever the focus is.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        // Falls back to the frame when nothing holds focus, so the key still reaches the page.
        QTest::keyClick(focus ? focus : &frame, key, modifiers);
    }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(name); }
    std::string Start() { return Edit("edtStartPoint")->text().toStdString(); }
    std::string End() { return Edit("edtEndPoint")->text().toStdString(); }
    TWaveformView* Wave() { return Child<TWaveformView>("waveSource"); }
    TMultiSliderTrackbar* Bar() { return Child<TMultiSliderTrackbar>("trackBarSource"); }
    void Type(const char* edit, const char* text, Qt::Key key)
    {
        QLineEdit* line = Edit(edit);
        line->setFocus();
        // Selecting all first makes the typed text replace the box's value instead of adding to
        // it.
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, key);
    }
    void Drag(QWidget* target, int fromX, int toX, int y)
    {
        // The event carries both the local point and its global mapping; the held-buttons state is
        // passed separately, so a release can report no buttons still down.
        const auto send = [target](QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
            const QPointF point(x, y);
            QMouseEvent event(
                type, point, target->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        };
        // Press, one move and release form a whole drag; sendEvent delivers each event
        // synchronously, so the widget has handled the drag when Drag returns.
        send(QEvent::MouseButtonPress, fromX, y, Qt::LeftButton);
        send(QEvent::MouseMove, toX, y, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, toX, y, Qt::NoButton);
    }

private:
    int m_loads = 0;
};

// What users met: after Enter in a time box +, - and 0 did nothing, and a
// click on the waveform did not take the focus.
TEST_F(CutterKeysTest, ThePageKeysWorkFromEachFocusExceptInATextBoxBeingEdited)
{
    Load(60);
    ShowActive();
    struct Case {
        const char* where;
        std::function<void()> focus;
        bool pageKeys; // else the text box takes the arrow and the plus
    };
    // When pageKeys is true, Right steps the player one second and Plus zooms the waveform out of
    // its fitted state; otherwise the focused text box consumes both keys.
    const Case cases[] = {
        { "the waveform, clicked",
            [&] {
                QTest::mouseClick(Wave(), Qt::LeftButton, Qt::NoModifier, QPoint(SlotLeft + 100, 20));
                EXPECT_EQ(QApplication::focusWidget(), Wave());
            },
            true },
        { "a time box after Enter",
            [&] {
                Type("edtStartPoint", "1.5", Qt::Key_Return);
                EXPECT_EQ(Start(), "00:01.500");
                EXPECT_EQ(QApplication::focusWidget(), Wave());
            },
            true },
        { "a time box after Esc",
            [&] {
                Type("edtStartPoint", "7", Qt::Key_Escape);
                EXPECT_EQ(Start(), "00:01.500") << "Esc drops what was typed";
                EXPECT_EQ(QApplication::focusWidget(), Wave());
            },
            true },
        { "the read-only source name", [&] { Edit("edtSourceFile")->setFocus(); }, true },
        { "an effect switch", [&] { Child<QCheckBox>("checkEffect")->setFocus(); }, true },
        { "the segment slider", [&] { Child<QSlider>("trackBarSeg")->setFocus(); }, true },
        { "a time box being edited", [&] { Edit("edtEndPoint")->setFocus(); }, false },
        { "the output name", [&] { Edit("edtOutFileName")->setFocus(); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.focus();
        const QWidget* focus = QApplication::focusWidget();
        // Resets position and zoom before every case, so each case starts from the same 5000 ms,
        // fitted state whatever the previous case did.
        frame.SourcePlayer->SeekMs(5000);
        Wave()->Fit();
        // Saves the end box text so the '+' typed into it can be removed afterwards.
        const QString end = Edit("edtEndPoint")->text();
        Key(Qt::Key_Right);
        Key(Qt::Key_Plus);
        // Example: the page handles Right, so 5000 ms becomes 6000 ms; a text box in edit takes
        // the key, so the player stays at 5000 ms.
        EXPECT_EQ(frame.SourcePlayer->PositionMs(), c.pageKeys ? 6000u : 5000u);
        EXPECT_EQ(Wave()->Zoom().Fitted(), !c.pageKeys);
        EXPECT_EQ(QApplication::focusWidget(), focus) << "the keys move no focus";
        if (!c.pageKeys) {
            // In a text box the plus arrives as a typed character at the end of its text.
            EXPECT_TRUE(qobject_cast<const QLineEdit*>(focus)->text().endsWith('+'));
            Edit("edtEndPoint")->setText(end);
        }
    }
}

// Each way of changing a point is one step back; so is each change of the
// effect group. A new change drops what was undone, and another source
// starts afresh.
TEST_F(CutterKeysTest, UndoAndRedoStepThroughPointAndEffectChanges)
{
    Load(180); // 2 pixels a second
    ShowActive();
    auto* gain = Child<QCheckBox>("checkGain");
    auto* gainAmount = Child<QComboBox>("cbGain");
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string start, end;
        bool effect, gainOn;
        int gainIndex;
    };
    // Expectations are relative to the starting index, because one Down press in the gain step
    // should move it by exactly one.
    const int gainIndex = gainAmount->currentIndex();
    // Each step records the state expected after it. The spin click lowers the end by 300 ms,
    // 03:00.000 to 02:59.700. At 2 pixels a second the start handle sits 20 pixels in at 10 s, so
    // dragging it to 40 pixels sets 20 s.
    std::vector<Step> steps {
        { "typed", [&] { Type("edtStartPoint", "10", Qt::Key_Return); }, "00:10.000", "03:00.000", false,
            false, gainIndex },
        { "spin",
            [&] { QTest::mouseClick(Child<TSpinButton>("spinEndPoint")->BottomButton(), Qt::LeftButton); },
            "00:10.000", "02:59.700", false, false, gainIndex },
        { "range slider", [&] { Drag(Bar(), SlotLeft + 20, SlotLeft + 40, RangeY); }, "00:20.000",
            "02:59.700", false, false, gainIndex },
        { "master switch", [&] { QTest::mouseClick(Child<QCheckBox>("checkEffect"), Qt::LeftButton); },
            "00:20.000", "02:59.700", true, false, gainIndex },
        { "gain switch", [&] { QTest::mouseClick(gain, Qt::LeftButton); }, "00:20.000", "02:59.700", true,
            true, gainIndex },
        { "gain amount",
            [&] {
                gainAmount->setFocus();
                QTest::keyClick(gainAmount, Qt::Key_Down);
                // Puts focus back on the waveform before later keys are sent; the first test shows
                // the page keys work from there.
                Wave()->setFocus();
            },
            "00:20.000", "02:59.700", true, true, gainIndex + 1 },
        { "waveform handle",
            [&] {
                // Finds the end handle's pixel in the slot, so the waveform drag starts on that
                // handle and moves it to pixel 200.
                const int handle = SlotLeft + Bar()->GetSliderPosition(SliderNumber_2);
                Drag(Wave(), handle, SlotLeft + 200, 30);
            },
            "00:20.000", "", true, true, gainIndex + 1 },
        { "point key",
            [&] {
                frame.SourcePlayer->SeekMs(30000);
                // B sets the start at the player position, here 30 s.
                Key(Qt::Key_B);
            },
            "00:30.000", "", true, true, gainIndex + 1 },
    };
    // The last check converts the start text to milliseconds, then to a slider value, then to a
    // pixel, and requires the first handle to sit there.
    const auto expectStep = [&](const Step& step) {
        EXPECT_EQ(Start(), step.start);
        EXPECT_EQ(End(), step.end);
        EXPECT_EQ(Child<QCheckBox>("checkEffect")->isChecked(), step.effect);
        EXPECT_EQ(gain->isChecked(), step.gainOn);
        EXPECT_EQ(gain->isEnabled(), step.effect) << "the switches follow the master switch";
        EXPECT_EQ(gainAmount->isEnabled(), step.effect && step.gainOn);
        EXPECT_EQ(gainAmount->currentIndex(), step.gainIndex);
        EXPECT_EQ(Bar()->GetSliderPosition(SliderNumber_1),
            Bar()->ValueToPixel(MsToSliderValue(TimeTextToMs(step.start))));
    };
    const Step loaded { "loaded", {}, "00:00.000", "03:00.000", false, false, gainIndex };
    // The handle lands where the fitted scale puts the pixel: as it stays.
    for (Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // An empty end means no exact value is predicted; the test only requires that the end
        // moved, then records what it became.
        if (step.end.empty()) {
            EXPECT_NE(End(), "02:59.700");
            step.end = End();
        }
        expectStep(step);
    }
    // Undoing in reverse order must restore each previous step's state; undoing the first step
    // restores the loaded state.
    for (std::size_t i = steps.size(); i-- > 0;) {
        SCOPED_TRACE(std::string("undo ") + steps[i].what);
        Key(Qt::Key_Z, Qt::ControlModifier);
        expectStep(i > 0 ? steps[i - 1] : loaded);
    }
    // One more undo at the bottom of the history leaves the loaded state unchanged.
    Key(Qt::Key_Z, Qt::ControlModifier);
    expectStep(loaded);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::string("redo ") + steps[i].what);
        // Redo alternates between the two shortcuts: even steps use Ctrl+Shift+Z, odd steps use
        // Ctrl+Y.
        Key(i % 2 ? Qt::Key_Y : Qt::Key_Z,
            i % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        expectStep(steps[i]);
    }

    // With 8 steps, two undos return to steps[5], the gain amount change. The typed end then
    // clears the redo history, and one undo returns to steps[5].
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Type("edtEndPoint", "2:00", Qt::Key_Return);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(End(), "02:00.000") << "nothing to redo after a new change";
    Key(Qt::Key_Z, Qt::ControlModifier);
    expectStep(steps[steps.size() - 3]);

    // Loads a 5 s source; its defaults must survive an undo, since the earlier history is not
    // carried over.
    Load(5);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Start(), "00:00.000") << "another source starts afresh";
    EXPECT_EQ(End(), "00:05.000");
}

TEST_F(CutterKeysTest, UndoGoesBackAHundredStepsAndMore)
{
    // Each of 120 clicks takes 300 ms off 180000 ms, giving 144000 ms. Undoing 110 of them leaves
    // 10 clicks applied, which gives 177000 ms.
    Load(180);
    ShowActive();
    auto* down = Child<TSpinButton>("spinEndPoint")->BottomButton();
    for (int click = 0; click < 120; ++click)
        QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(End(), MsToTimeText(180000 - 120 * 300));
    for (int undo = 0; undo < 110; ++undo)
        Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(End(), MsToTimeText(180000 - 10 * 300));
}

} // namespace
