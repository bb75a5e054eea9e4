/*
 * Drives the cutter page's effect group only through its child widgets, looked up by object name,
 * and checks what reaches the effect manager, the effect player and the speakers. The fixture
 * builds the page as the program does and links an equalizer form to it, so the EQ switch can show
 * and hide a real window. Load writes a WAV and opens it, which is what enables the master switch.
 * Several tests start a preview, change controls while it plays, and then judge the captured
 * sound. Others check that choices round-trip through Choices and SetChoices.
 */
#include "cutter/ui/effect_group.h"

#include "base/app_error.h"
#include "cutter/ui/cutter_page_fixture.h"
#include "effects/effect_manager.h"
#include "effects/effect_player.h"
#include "effects/ui/equalizer_form.h"
#include "settings/preference_data_module.h"
#include "support/disk_capture.h"
#include "support/fake_dialogs.h"
#include "support/signal.h"
#include "support/sounding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace zvtest;

namespace {

// The page with its equalizer window, as the program builds them.
class EffectGroupTest : public CutterPageFixture {
protected:
    // The body runs after every member is built, so the equalizer already exists when the page is
    // given its address.
    EffectGroupTest() { frame.SetEqualizerWindow(&equalizer); }

    TEffectGroup& Group() { return *Child<TEffectGroup>("EffectGroup"); }
    QCheckBox* Check(const char* name) { return Child<QCheckBox>(name); }
    QComboBox* List(const char* name) { return Child<QComboBox>(name); }
    // A click as the user makes it: the box toggles and its handler runs.
    void Click(const char* name) { QTest::mouseClick(Child<QAbstractButton>(name), Qt::LeftButton); }
    // The play button's caption is how these tests tell idle from playing: "音效试听" while idle, "停止"
    // while a preview runs.
    QString EffectCaption() { return Child<QPushButton>("btnEffectPlay")->text(); }

    // Loading the default name again overwrites the same file. Loading under a new name gives each
    // case its own source.
    void Load(const Signal& source, const char* name = "source.wav")
    {
        writeWav(dir.file(name), source);
        frame.LoadSourceFile(dir.file(name));
        // Clearing the recorded boxes here means a later check on dialogs sees only what came
        // after the load.
        dialogs->boxes.clear();
    }
    void SetPoints(const char* start, const char* end)
    {
        Child<QLineEdit>("edtStartPoint")->setText(QString::fromLatin1(start));
        Child<QLineEdit>("edtEndPoint")->setText(QString::fromLatin1(end));
    }
    // Polls the caption until it is back to its idle text. Returns false if that does not happen
    // within ms, which is 10 s by default.
    bool WaitForPreviewEnd(int ms = 10000)
    {
        return QTest::qWaitFor([&] { return EffectCaption() == "音效试听"; }, ms);
    }

    // Declared before equalizer: members are built in declaration order, and the equalizer's
    // constructor takes these preferences.
    TPreferenceDataModule preferences { dir.file("prefs.ini") };
    TEqualizerForm equalizer { preferences, dir.file("no-presets") };
};

// With no source loaded, the switches and lists are disabled but already hold their defaults.
TEST_F(EffectGroupTest, StartsDisabledWithItsItemsAndDefaults)
{
    EXPECT_FALSE(Check("checkEffect")->isEnabled());
    EXPECT_FALSE(Check("checkEffect")->isChecked());
    for (const char* name :
        { "checkGain", "cbGain", "checkTempo", "cbTempo", "checkFadeIn", "cbFadeIn", "checkFadeOut",
            "cbFadeOut", "checkEQ", "btnEffectPlay", "checkLimit", "checkNormalise", "cbNormalise" })
        EXPECT_FALSE(Child<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(Check("checkLimit")->isChecked());
    EXPECT_FALSE(Check("checkNormalise")->isChecked());
    // Four loudness targets. The test further down shows index 2 is −16 LUFS and index 3 is −23
    // LUFS.
    EXPECT_EQ(List("cbNormalise")->count(), 4);
    EXPECT_EQ(List("cbNormalise")->currentText(), "－14");
    // The gain list has no 0 entry: −2, −1, then +1 to +12, making 14 entries. The default +5 is
    // therefore index 6.
    EXPECT_EQ(List("cbGain")->count(), 14);
    EXPECT_EQ(List("cbGain")->currentText(), "＋5");
    // Tempo runs from −30 to −5 and from +5 to +60 in steps of 5, with no 0, making 18 entries.
    // The default +20 is index 9.
    EXPECT_EQ(List("cbTempo")->count(), 18);
    EXPECT_EQ(List("cbTempo")->currentText(), "＋20");
    EXPECT_EQ(List("cbTempo")->findText(QStringLiteral("0")), -1);
    EXPECT_EQ(List("cbFadeIn")->count(), 11);
    EXPECT_EQ(List("cbFadeIn")->currentText(), "2.0");
    EXPECT_EQ(List("cbFadeOut")->count(), 8);
    EXPECT_EQ(List("cbFadeOut")->currentText(), "2.0");
    EXPECT_EQ(EffectCaption(), "音效试听");
}

// Before a source is loaded the master switch is disabled, so Load comes first.
TEST_F(EffectGroupTest, TheMasterSwitchEnablesSwitchesAndOnlyTheCheckedAmounts)
{
    Load(sine(440, 2, 8000, 1, 0.2));
    ASSERT_TRUE(Check("checkEffect")->isEnabled());
    // These boxes are set while still disabled, so the master click below shows that the lists
    // follow each switch's state, not just its clicks.
    Check("checkGain")->setChecked(true);
    Check("checkFadeOut")->setChecked(true);

    Click("checkEffect");
    for (const char* name : { "checkGain", "checkTempo", "checkFadeIn", "checkFadeOut", "checkEQ",
             "btnEffectPlay", "cbGain", "lbGain", "cbFadeOut", "lbFadeOut" })
        EXPECT_TRUE(Child<QWidget>(name)->isEnabled()) << name;
    // Tempo and fade-in stay unchecked, so their amounts and labels stay disabled even with the
    // master switch on.
    for (const char* name : { "cbTempo", "lbTempo", "cbFadeIn", "lbFadeIn" })
        EXPECT_FALSE(Child<QWidget>(name)->isEnabled()) << name;

    Click("checkTempo");
    EXPECT_TRUE(List("cbTempo")->isEnabled());
    Click("checkGain");
    EXPECT_FALSE(List("cbGain")->isEnabled());

    // Turning the master switch off disables everything, including cbTempo, whose own switch is
    // still checked.
    Click("checkEffect");
    for (const char* name : { "checkGain", "checkTempo", "cbTempo", "checkEQ", "btnEffectPlay" })
        EXPECT_FALSE(Child<QWidget>(name)->isEnabled()) << name;
}

TEST_F(EffectGroupTest, FillingAManagerCopiesEveryControlOrOnlyTheMasterSwitch)
{
    // The EQ switch stays unchecked, yet these bands are expected in the manager further down.
    equalizer.SetBands({ 1, 2, 3, 4, 5, -1, -2, -3, -4, -5 });
    for (const char* name : { "checkGain", "checkTempo", "checkFadeIn", "checkFadeOut" })
        Check(name)->setChecked(true);
    // Index 13 is the last gain entry, +12 dB. Index 0 of tempo is −30 %, and index 0 of fade-in
    // is 0.5 s.
    List("cbGain")->setCurrentIndex(13);
    List("cbTempo")->setCurrentIndex(0);
    List("cbFadeIn")->setCurrentIndex(0);
    // Fade-out index 7 is its last entry, 5 s, which is copied as 5000 ms.
    List("cbFadeOut")->setCurrentIndex(7);
    Check("checkLimit")->setChecked(false);
    Check("checkNormalise")->setChecked(true);
    // Normalise index 3 is copied as −23 LUFS.
    List("cbNormalise")->setCurrentIndex(3);

    // Unchecked, nothing is copied: not even the tempo, which switching
    // off leaves alone.
    TEffectManager off;
    Group().FillEffectManager(off);
    EXPECT_FALSE(off.Enabled);
    EXPECT_FALSE(off.TempoOn);
    EXPECT_EQ(off.GainDb, 0.0f);

    // With the master switch checked, every control is copied, and the gain, tempo and fade
    // switches set above become true.
    Check("checkEffect")->setChecked(true);
    TEffectManager on;
    Group().FillEffectManager(on);
    EXPECT_TRUE(on.Enabled);
    EXPECT_TRUE(on.GainOn);
    EXPECT_EQ(on.GainDb, 12.0f);
    EXPECT_TRUE(on.TempoOn);
    EXPECT_EQ(on.TempoPercent, -30.0f);
    EXPECT_TRUE(on.FadeInOn);
    EXPECT_EQ(on.FadeInMs, 500u);
    EXPECT_TRUE(on.FadeOutOn);
    EXPECT_EQ(on.FadeOutMs, 5000u);
    EXPECT_FALSE(on.LimitOn);
    EXPECT_TRUE(on.NormaliseOn);
    EXPECT_EQ(on.TargetLufs, -23.0f);
    // The bands travel even with the equalizer off.
    EXPECT_FALSE(on.EqOn);
    EXPECT_EQ(on.EqBands, (std::array<float, 10> { 1, 2, 3, 4, 5, -1, -2, -3, -4, -5 }));
}

// Each list maps its index to a value, and index −1 (nothing selected) maps to 0 for both gain and
// tempo.
TEST_F(EffectGroupTest, SelectedValuesFollowTheTablesAndNothingSelectedCountsAsZero)
{
    struct Case {
        int index;
        float gainDb;
        float tempoPercent;
    };
    // Because 0 is skipped, index 6 is +5 in both lists. Gain index 2 is +1 (−2, −1, +1), and
    // tempo index 2 is −20 (−30, −25, −20).
    for (const Case c : { Case { 0, -2, -30 }, Case { 2, 1, -20 }, Case { 6, 5, 5 }, Case { 13, 12, 60 },
             Case { -1, 0, 0 } }) {
        SCOPED_TRACE(c.index);
        List("cbGain")->setCurrentIndex(c.index);
        // The tempo list has 18 entries, so its +60 is index 17, while gain's +12 is index 13.
        List("cbTempo")->setCurrentIndex(c.index == 13 ? 17 : c.index);
        EXPECT_EQ(Group().SelectedGainDb(), c.gainDb);
        EXPECT_EQ(Group().SelectedTempoPercent(), c.tempoPercent);
    }
}

// The EQ box opens the window only while the master switch is on. The window is placed the first
// time only.
TEST_F(EffectGroupTest, TheEqualizerWindowIsPlacedOnceAndFollowsBothSwitches)
{
    Load(sine(440, 2, 8000, 1, 0.2));
    // Shown, so that mapToGlobal and the visibility checks reflect a real window.
    frame.show();
    Click("checkEffect");
    Click("checkEQ");
    ASSERT_TRUE(equalizer.isVisible());
    EXPECT_TRUE(equalizer.Positioned);
    const QPoint origin = frame.mapToGlobal(QPoint(0, 0));
    // First placement: the window's x is the page's right edge in screen coordinates, less 200.
    EXPECT_EQ(equalizer.x(), origin.x() + frame.width() - 200);

    // A position set by hand must survive the window being hidden and shown again.
    equalizer.move(5, 6);
    Click("checkEQ");
    EXPECT_FALSE(equalizer.isVisible());
    Click("checkEQ");
    EXPECT_EQ(equalizer.pos(), QPoint(5, 6));

    // The master switch hides the window and shows it again, because checkEQ is still checked.
    Click("checkEffect");
    EXPECT_FALSE(equalizer.isVisible());
    Click("checkEffect");
    EXPECT_TRUE(equalizer.isVisible());
    // Once EQ is unchecked, turning the master switch off and on leaves the window hidden.
    Click("checkEQ");
    Click("checkEffect");
    Click("checkEffect");
    EXPECT_FALSE(equalizer.isVisible());
}

TEST_F(EffectGroupTest, ThePreviewLocksThePointsUntilItStopsByClickOrAtTheEnd)
{
    Load(sine(440, 3, 8000, 1, 0.2));
    Click("checkEffect");
    // A 0.5 s segment of the 3 s tone, so the second run below ends by itself well within the
    // wait.
    SetPoints("00:00.500", "00:01.000");

    Click("btnEffectPlay");
    ASSERT_NE(frame.EffectPlayer, nullptr);
    EXPECT_TRUE(frame.EffectPlayer->Playing());
    EXPECT_EQ(EffectCaption(), "停止");
    EXPECT_FALSE(Child<QWidget>("btnStartPoint")->isEnabled());
    EXPECT_FALSE(Check("checkEffect")->isEnabled());
    // The manager receives the points parsed from the edits, in milliseconds.
    EXPECT_EQ(frame.EffectPlayer->Manager.StartMs, 500u);
    EXPECT_EQ(frame.EffectPlayer->Manager.EndMs, 1000u);

    Click("btnEffectPlay");
    EXPECT_FALSE(frame.EffectPlayer->Playing());
    EXPECT_EQ(EffectCaption(), "音效试听");
    EXPECT_TRUE(Child<QWidget>("btnStartPoint")->isEnabled());
    EXPECT_TRUE(Check("checkEffect")->isEnabled());

    // Playing again must reuse the same player object, not build a new one.
    const TEffectPlayer* reused = frame.EffectPlayer.get();
    Click("btnEffectPlay");
    EXPECT_EQ(frame.EffectPlayer.get(), reused);
    ASSERT_TRUE(WaitForPreviewEnd());
    EXPECT_FALSE(frame.EffectPlayer->Playing());
    EXPECT_TRUE(Child<QWidget>("edtStartPoint")->isEnabled());
}

TEST_F(EffectGroupTest, RefusedPointsOrAnUnreadableSourceLeaveThePageUsable)
{
    Load(sine(440, 3, 8000, 1, 0.2));
    Click("checkEffect");
    // Equal points are refused: one message box, no player, and the caption stays idle.
    SetPoints("00:01.000", "00:01.000");
    Click("btnEffectPlay");
    EXPECT_EQ(dialogs->texts(), std::vector<std::string> { "“开始时间”必须小于“结束时间”。" });
    EXPECT_EQ(frame.EffectPlayer, nullptr);
    EXPECT_EQ(EffectCaption(), "音效试听");

    // The source disappears after loading: the effect player cannot open it.
    SetPoints("00:00.000", "00:01.000");
    // Removing the file after loading means the preview fails only when the player tries to open
    // it.
    std::filesystem::remove(dir.file("source.wav"));
    // Started directly, so the AppError reaches this check. Afterwards no player is kept and the
    // page's controls are enabled again.
    EXPECT_THROW(frame.StartEffectPreview(), AppError);
    EXPECT_EQ(frame.EffectPlayer, nullptr);
    EXPECT_EQ(EffectCaption(), "音效试听");
    EXPECT_TRUE(Child<QWidget>("btnStartPoint")->isEnabled());
    EXPECT_TRUE(Check("checkEffect")->isEnabled());
}

// Loading a new source while a preview plays drops the player, unchecks the master switch and
// disables the play button.
TEST_F(EffectGroupTest, OpeningAnotherSourceStopsThePreviewAndFreesItsPlayer)
{
    Load(sine(440, 3, 8000, 1, 0.2), "first.wav");
    Click("checkEffect");
    Click("btnEffectPlay");
    ASSERT_TRUE(frame.EffectPlayer && frame.EffectPlayer->Playing());

    Load(sine(440, 3, 8000, 1, 0.2), "second.wav");
    EXPECT_EQ(frame.EffectPlayer, nullptr);
    EXPECT_EQ(EffectCaption(), "音效试听");
    EXPECT_FALSE(Check("checkEffect")->isChecked());
    EXPECT_TRUE(Check("checkEffect")->isEnabled());
    EXPECT_FALSE(Child<QWidget>("btnEffectPlay")->isEnabled());
}

// What was heard: a 1 kHz tone previewed over [0, 1.5 s] with the group's
// settings, changed through the controls 0.6 s in. The level of the later
// part against the earlier, and the sound's length, show the change.
TEST_F(EffectGroupTest, ChangesDuringThePreviewAreHeardAtOnce)
{
    // laterDb is the level after the change relative to before it. seconds is the length of sound
    // heard.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> change;
        double laterDb;
        double seconds;
    };
    // Expected values: +5 to +12 dB is +7 dB later; switching +5 off is −5 dB; a +12 dB band on a
    // 1 kHz tone is +12 dB.
    const std::vector<Case> cases {
        { "gain ＋5 to ＋12", [&] { Check("checkGain")->setChecked(true); },
            [&] { List("cbGain")->setCurrentIndex(13); }, 7, 1.5 },
        { "gain switched off", [&] { Check("checkGain")->setChecked(true); }, [&] { Click("checkGain"); }, -5,
            1.5 },
        // 0.6 s at the source's pace, the other 0.9 s of source 20 % faster.
        { "tempo ＋20 switched on", [] {}, [&] { Click("checkTempo"); }, 0, 1.35 },
        { "equalizer band", [&] { Check("checkEQ")->setChecked(true); },
            [&] {
                equalizer.SetBands({ 0, 0, 0, 0, 12, 0, 0, 0, 0, 0 });
            },
            12, 1.5 },
        { "equalizer switched on",
            [&] {
                equalizer.SetBands({ 0, 0, 0, 0, 12, 0, 0, 0, 0, 0 });
            },
            [&] { Click("checkEQ"); }, 12, 1.5 },
    };
    // Each case builds its state from scratch: new source, bands reset, switches off, then the
    // case's own setup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the preview plays is written to played.raw, and finish() hands it back as a signal
        // for measuring.
        DiskCapture capture(dir.file("played.raw"));
        Load(sine(1000, 2.0, 44100, 2, 0.1), c.name);
        equalizer.SetBands({});
        for (const char* name : { "checkGain", "checkTempo", "checkEQ" })
            Check(name)->setChecked(false);
        // Index 6 is +5 dB, the starting gain the first two cases change from.
        List("cbGain")->setCurrentIndex(6);
        Click("checkEffect");
        c.before();
        SetPoints("00:00.000", "00:01.500");
        // The equalizer callback is installed by the first click on checkEQ.
        Click("checkEQ");
        Click("checkEQ");

        Click("btnEffectPlay");
        // The change lands about 0.6 s into the 1.5 s segment, which is where the measurement
        // expects the level step.
        QTest::qWait(600);
        c.change();
        ASSERT_TRUE(WaitForPreviewEnd());

        const ToneChange heard = measureToneChange(capture.finish(), 1000);
        EXPECT_NEAR(heard.seconds, c.seconds, 0.1);
        EXPECT_NEAR(heard.laterDb, c.laterDb, 0.5);
        // Tempo changes must keep the pitch. A 1000 Hz tone heard at any other frequency fails
        // here.
        EXPECT_NEAR(heard.laterHz, 1000, 2) << "the pitch moved";
        // The players are freed before the next case loads its own source.
        frame.FreePlayers();
    }
}

// The preview plays the segment at the loudness a cut would have, and the
// limiter holds what the gain raises under the ceiling, as in a cut.
TEST_F(EffectGroupTest, ThePreviewPlaysNormalisedAndLimited)
{
    // heardDb is the level expected in the played sound for the given source level and settings.
    struct Case {
        const char* name;
        double sourceDb; // a stereo 1 kHz tone's peak, which is its loudness in LUFS
        std::function<void()> set;
        double heardDb;
    };
    // In the last case +12 dB on a −3 dB peak would reach +9 dB, so the −1 dB heard comes from the
    // limiter.
    const std::vector<Case> cases {
        { "normalised to -14", -30, [&] { Check("checkNormalise")->setChecked(true); }, -14 },
        { "normalised to -23", -30,
            [&] {
                Check("checkNormalise")->setChecked(true);
                List("cbNormalise")->setCurrentIndex(3);
            },
            -23 },
        { "+12 dB limited to -1 dBTP", -3,
            [&] {
                Check("checkGain")->setChecked(true);
                List("cbGain")->setCurrentIndex(13);
            },
            -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskCapture capture(dir.file("played.raw"));
        // The peak in dB becomes a linear amplitude: −30 dB gives about 0.0316, and −3 dB gives
        // about 0.708.
        Load(sine(1000, 2.0, 44100, 2, std::pow(10.0, c.sourceDb / 20)), c.name);
        // The limiter is not reset here. It keeps the checked state it starts with, which the last
        // case relies on.
        for (const char* name : { "checkGain", "checkNormalise" })
            Check(name)->setChecked(false);
        Click("checkEffect");
        c.set();
        SetPoints("00:00.000", "00:01.500");
        Click("btnEffectPlay");
        ASSERT_TRUE(WaitForPreviewEnd());
        // Without the gaps a busy machine may leave.
        const Signal heard = sounding(capture.finish());
        // Measured at 1000 Hz between 0.3 and 1.2 s, clear of the segment's ends.
        EXPECT_NEAR(toneDb(heard, 1000, 0.3, 1.2), c.heardDb, 0.5);
    }
}

// What undo and redo set back includes the loudness and the limiter.
TEST_F(EffectGroupTest, TheLoudnessChoicesAreAmongThoseUndoSetsBack)
{
    Load(sine(440, 2, 8000, 1, 0.2));
    Click("checkEffect");
    // Choices snapshots the group's state, as undo would keep it.
    const TEffectChoices before = Group().Choices();
    EXPECT_TRUE(before.LimitOn);
    EXPECT_FALSE(before.NormaliseOn);

    // On its box: the switch is wider than its caption.
    QTest::mouseClick(Check("checkLimit"), Qt::LeftButton, {}, QPoint(8, 11));
    // Checking normalise also enables its target list, as the check below shows.
    Click("checkNormalise");
    // Index 2 is the −16 LUFS target, confirmed at the end of this test.
    List("cbNormalise")->setCurrentIndex(2);
    const TEffectChoices after = Group().Choices();
    EXPECT_FALSE(after.LimitOn);
    EXPECT_TRUE(after.NormaliseOn);
    EXPECT_EQ(after.TargetIndex, 2);
    EXPECT_TRUE(List("cbNormalise")->isEnabled());

    // Restoring the snapshot sets the boxes and the list's enabled state together.
    Group().SetChoices(before);
    EXPECT_TRUE(Check("checkLimit")->isChecked());
    EXPECT_FALSE(Check("checkNormalise")->isChecked());
    EXPECT_FALSE(List("cbNormalise")->isEnabled());
    Group().SetChoices(after);
    // Applying after and reading it back gives an equal value, so nothing is lost in the round
    // trip.
    EXPECT_EQ(Group().Choices(), after);
    EXPECT_EQ(Group().SelectedTargetLufs(), -16.0f);
}

} // namespace
