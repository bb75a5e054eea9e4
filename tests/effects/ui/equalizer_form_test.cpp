/*
 * Drives the equalizer window through its named child widgets against a temporary preset folder
 * and preferences file. File dialogs and message boxes are replaced by fakes that supply the
 * chosen file names and record every box shown. The fixture writes two presets, then Open builds
 * the preference store and the form and hooks the band-change callback, so each change lands in
 * changes as a (sender, band, value) tuple. Helpers read gains from labels, read the bands back
 * through GetBands, and pick presets the way a user does. Each test then checks what the form
 * shows, reports and writes.
 */
#include "effects/ui/equalizer_form.h"

#include "settings/preference_data_module.h"
#include "support/fake_dialogs.h"
#include "support/file_checks.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

using namespace zvtest;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

using Bands = std::array<int, 10>;
using Change = std::tuple<QObject*, int, int>;

// A window over its own preset folder (two presets) and preferences file,
// with every band change recorded.
class EqualizerFormTest : public ::testing::Test {
protected:
    // The two presets differ only at 70 Hz. The first names itself in a desc section and the
    // second has no name, so the list shows the second by its file name without the extension, as
    // the first test expects.
    EqualizerFormTest()
    {
        // The preset folder has to exist before the preset files are written into it.
        fs::create_directory(dir.file("eq"));
        writeBytes(dir.file("eq/1-soft.zveq"), "[desc]\nname=Soft\n[eq]\nf70=-3\nf180=-2\nf16000=4\n");
        writeBytes(dir.file("eq/2-bass.zveq"), "[eq]\nf70=6\nf180=-2\nf16000=4\n");
        Open();
    }

    // Closes the window and the store (which writes its file), then opens both anew.
    void Open()
    {
        form.reset();
        preferences = std::make_unique<TPreferenceDataModule>(dir.file("qxzelvora.ini"));
        form = std::make_unique<TEqualizerForm>(*preferences, dir.file("eq"));
        // Recording every callback lets a test check both that a change was reported and that none
        // was, as when a chosen preset matches the current bands.
        form->SetOnBandChange(
            [this](QObject* sender, int index, int value) { changes.emplace_back(sender, index, value); });
    }

    // Qualified so the call reaches the lookup helper rather than this member template of the same
    // name.
    template <typename T> T* Child(const QString& name) { return zvtest::Child<T>(form.get(), name); }
    QSlider* Track(int band) { return Child<QSlider>(QStringLiteral("trackGain%1").arg(band)); }
    std::string GainText(int band)
    {
        return Child<QLabel>(QStringLiteral("labelGain%1").arg(band))->text().toStdString();
    }
    Bands CurrentBands()
    {
        // GetBands fills floats, and copying them into ints truncates toward zero, which is exact
        // for the whole-number gains these tests set.
        std::array<float, 10> values {};
        form->GetBands(values);
        Bands bands {};
        std::copy(values.begin(), values.end(), bands.begin());
        return bands;
    }
    // As the user picks an item of the preset list.
    void ChoosePreset(int item)
    {
        QComboBox* presets = Child<QComboBox>(QStringLiteral("cbPresets"));
        // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction,
        // so the signal is emitted by hand to reach the form's preset handling.
        presets->setCurrentIndex(item);
        emit presets->activated(item);
    }
    int PresetItem() { return Child<QComboBox>(QStringLiteral("cbPresets"))->currentIndex(); }
    void Trigger(const char* action) { Child<QAction>(QString::fromLatin1(action))->trigger(); }

    // Declared first so it is destroyed last, after the form and the store that use its files.
    TempDir dir;
    ScopedFakeDialogs dialogs;
    std::unique_ptr<TPreferenceDataModule> preferences;
    std::unique_ptr<TEqualizerForm> form;
    // Appended to by the callback; tests clear it before the step whose reports they check.
    std::vector<Change> changes;
};

TEST_F(EqualizerFormTest, OpensWithFrequencyLabelsAndTheFolderPresetsAfterAnEmptyItem)
{
    QStringList frequencies;
    for (int band = 0; band < 10; ++band)
        frequencies << Child<QLabel>(QStringLiteral("labelHz%1").arg(band))->text();
    EXPECT_EQ(frequencies.join(' ').toStdString(), "70 180 320 600 1k 3k 6k 12k 14k 16k");

    QComboBox* presets = Child<QComboBox>(QStringLiteral("cbPresets"));
    std::vector<std::string> items;
    for (int item = 0; item < presets->count(); ++item)
        items.push_back(presets->itemText(item).toStdString());
    EXPECT_THAT(items, ElementsAre("", "Soft", "2-bass"));
    EXPECT_EQ(PresetItem(), 0);
    // No default has been saved yet, so every band starts at zero.
    EXPECT_EQ(CurrentBands(), Bands {});
    EXPECT_EQ(form->windowTitle().toStdString(), "音调均衡器");
    EXPECT_EQ(form->width(), 409);
    EXPECT_EQ(form->height(), 207);
}

TEST_F(EqualizerFormTest, DraggingASliderToTheTopShowsFifteenAndTellsTheBand)
{
    QSlider* track = Track(0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The drag starts at the slider's middle and ends 40 pixels above its top, past the end of its
    // range, which pins the gain at the maximum of 15.
    const QPoint middle(track->width() / 2, track->height() / 2);
    QTest::mousePress(track, Qt::LeftButton, {}, middle);
    QTest::mouseMove(track, QPoint(middle.x(), -40));
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(middle.x(), -40));

    EXPECT_EQ(GainText(0), "15");
    ASSERT_FALSE(changes.empty());
    // A drag may report several steps, so only the last one is checked; the sender is the slider
    // itself.
    EXPECT_EQ(changes.back(), Change(track, 0, 15));
    EXPECT_EQ(CurrentBands()[0], 15);

    changes.clear();
    // One arrow key moves the slider down by one step, from 15 to 14, with exactly one report.
    QTest::keyClick(track, Qt::Key_Down);
    EXPECT_THAT(changes, ElementsAre(Change(track, 0, 14)));
    EXPECT_EQ(GainText(0), "14");
}

TEST_F(EqualizerFormTest, EscapeClosesTheWindow)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget* focus = QApplication::focusWidget();
    // The key goes to whichever widget has focus, or to the window if none does.
    QTest::keyClick(focus ? focus : form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(EqualizerFormTest, PresetsMoveOnlyTheBandsThatDiffer)
{
    // These bands equal the Soft preset, so choosing it must report nothing. The other preset then
    // differs only in the first band, going from -3 to 6.
    form->SetBands({ -3, -2, 0, 0, 0, 0, 0, 0, 0, 4 });
    changes.clear();
    ChoosePreset(1);
    EXPECT_TRUE(changes.empty());

    ChoosePreset(2);
    EXPECT_THAT(changes, ElementsAre(Change(Track(0), 0, 6)));
    EXPECT_EQ(GainText(0), "6");
    EXPECT_EQ(PresetItem(), 2);
}

TEST_F(EqualizerFormTest, ZeroAllClearsEveryBandAndThePresetChoice)
{
    ChoosePreset(1);
    Child<QPushButton>(QStringLiteral("btnZeroAll"))->click();
    EXPECT_EQ(CurrentBands(), Bands {});
    for (int band = 0; band < 10; ++band)
        EXPECT_EQ(GainText(band), "0") << "band " << band;
    EXPECT_EQ(PresetItem(), 0);
}

TEST_F(EqualizerFormTest, DefaultIsRestoredByTheMenuAndByTheNextStart)
{
    const Bands saved { 1, -2, 3, -4, 5, -6, 7, -8, 9, -15 };
    form->SetBands(saved);
    // Saving the default stores the bands in the preferences. Loading it back after a preset was
    // chosen restores them and clears the preset choice.
    Trigger("miSaveAsDefault");
    ChoosePreset(2);
    Trigger("miLoadDefault");
    EXPECT_EQ(CurrentBands(), saved);
    EXPECT_EQ(PresetItem(), 0);

    // Reopening builds a fresh store from the same file, so the default survives into the next
    // start.
    Open();
    EXPECT_EQ(CurrentBands(), saved);
    EXPECT_EQ(GainText(9), "-15");
}

TEST_F(EqualizerFormTest, DefaultsBeyondFifteenAreClampedWhilePresetValuesBeyondAreZero)
{
    // Both are closed before the preferences file is overwritten, so no open store writes its own
    // contents over it.
    form.reset();
    preferences.reset();
    writeBytes(dir.file("qxzelvora.ini"), "[EqDefault]\nf70=40\nf180=-40\nf320=7\n");
    Open();
    // Defaults of 40 and -40 are clamped to 15 and -15, while 7 passes through unchanged.
    EXPECT_EQ(CurrentBands(), (Bands { 15, -15, 7, 0, 0, 0, 0, 0, 0, 0 }));

    writeBytes(dir.file("loud.zveq"), "[eq]\nf70=40\nf180=-40\nf320=7\n");
    dialogs->files = { dir.file("loud.zveq") };
    // A preset is chosen first so the test can see that loading a file clears the choice. The same
    // out-of-range values read from a preset file become 0 instead of being clamped.
    ChoosePreset(1);
    Child<QToolButton>(QStringLiteral("btnLoad"))->click();
    EXPECT_EQ(CurrentBands(), (Bands { 0, 0, 7, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(PresetItem(), 0);
    // Only the open dialog is recorded, with its caption and filter; a successful load shows no
    // message.
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].caption, "Open preset");
    EXPECT_EQ(dialogs->boxes[0].text, "均衡器配置 (*.zveq)|*.zveq");
}

TEST_F(EqualizerFormTest, LoadingAMissingFileSaysSoAndKeepsTheSliders)
{
    form->SetBands({ 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 });
    // The first request names a missing file; the second returns an empty name, as a cancelled
    // dialog does.
    dialogs->files = { dir.file("gone.zveq"), "" };
    Trigger("miLoadFromFile");
    Trigger("miLoadFromFile");
    EXPECT_EQ(CurrentBands(), (Bands { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 }));
    // The boxes are recorded in order: the first open dialog, the failure message, then the second
    // open dialog.
    ASSERT_EQ(dialogs->boxes.size(), 3u);
    EXPECT_EQ(dialogs->boxes[1].kind, BoxKind::Message);
    EXPECT_EQ(dialogs->boxes[1].text, "打开失败");
    EXPECT_EQ(dialogs->boxes[2].kind, BoxKind::OpenFile) << "a cancelled dialog shows nothing more";
}

TEST_F(EqualizerFormTest, SavingWritesTheBandsOrReportsTheRefusal)
{
    const Bands bands { -15, 0, 1, 2, 3, 4, 5, 6, 7, 15 };
    form->SetBands(bands);
    const std::string refused = dir.file("no such folder/mine.zveq");
    // The button saves to a writable file, and the menu item then tries a folder that does not
    // exist.
    dialogs->files = { dir.file("mine.zveq"), refused };
    Child<QToolButton>(QStringLiteral("btnSave"))->click();
    Trigger("miSaveToFile");

    TEqPreset saved;
    // Reading the file back through the preset manager shows the saved bands, including both ends
    // of the range.
    ASSERT_TRUE(TEqPresetManager::LoadPreset(dir.file("mine.zveq"), saved));
    EXPECT_EQ(saved.Bands, bands);
    // The boxes are recorded in order: the first save request, the second save request, then the
    // error box for the refused path.
    ASSERT_EQ(dialogs->boxes.size(), 3u);
    const SaveFileRequest& request = dialogs->boxes[0].save;
    EXPECT_EQ(request.title, "Save preset");
    EXPECT_EQ(request.filter, "均衡器配置 (*.zveq)|*.zveq");
    EXPECT_EQ(request.defaultExt, "zveq");
    EXPECT_EQ(dialogs->boxes[2].kind, BoxKind::Show);
    EXPECT_EQ(dialogs->boxes[2].icon, DialogIcon::Error);
    EXPECT_EQ(dialogs->boxes[2].text, "Unable to write to " + refused + ".");
    EXPECT_EQ(CurrentBands(), bands);
}

} // namespace
