// The cutter page's "原始音质（不重新编码）": offered where the source and the
// settings allow a copy of the source's own frames, greyed out with the
// reason otherwise, and a cut in it is exact to the millisecond.

#include "cutter/ui/cutter_frame.h"

#include "cutter/ui/cutter_page_fixture.h"
#include "jobs/bitrates.h"
#include "support/command.h"
#include "support/signal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace zvtest;

namespace {

// Checks the source-quality entry of the bitrate list, which is told apart from real bitrates by
// its item data SourceQuality.
class SourceQualityCutTest : public CutterPageFixture {
protected:
    QComboBox* Bitrates() { return Child<QComboBox>("cbBitrate"); }
    // The list's model is a QStandardItemModel, so the entry's enabled state and tooltip can be
    // read from its item.
    QStandardItem* SourceQualityItem()
    {
        auto* items = qobject_cast<QStandardItemModel*>(Bitrates()->model());
        return items->item(Bitrates()->findData(SourceQuality));
    }
    // Chosen by its data, not by its position in the list.
    void ChooseSourceQuality() { Bitrates()->setCurrentIndex(Bitrates()->findData(SourceQuality)); }
};

TEST_F(SourceQualityCutTest, OfferedForAnMp3WithoutEffectsAndGreyedOutWithTheReasonOtherwise)
{
    // The same tone is kept both as WAV and as an MP3 made from it, so the only difference between
    // loads is the format.
    writeWav(dir.file("song.wav"), sine(440, 3, 44100, 2, 0.3));
    makeMp3(dir.file("song.wav"), dir.file("song.mp3"));
    // The entry exists before any source is loaded.
    ASSERT_NE(SourceQualityItem(), nullptr);
    EXPECT_EQ(SourceQualityItem()->text(), "原始音质（不重新编码）");

    // A WAV source leaves the entry disabled, with the MP3-only reason as its tooltip.
    frame.LoadSourceFile(dir.file("song.wav"));
    EXPECT_FALSE(SourceQualityItem()->isEnabled());
    EXPECT_EQ(SourceQualityItem()->toolTip(), "只有 MP3 源文件才能以原始音质剪切为 MP3");

    frame.LoadSourceFile(dir.file("song.mp3"));
    EXPECT_TRUE(SourceQualityItem()->isEnabled());
    ChooseSourceQuality();
    EXPECT_EQ(Bitrates()->currentData().toInt(), SourceQuality);

    // An effect that changes the samples takes it away; the list falls back.
    Child<QCheckBox>("checkEffect")->click();
    // Gain changes the samples. The entry is disabled and the selection moves to DefaultBitrate.
    Child<QCheckBox>("checkGain")->click();
    EXPECT_FALSE(SourceQualityItem()->isEnabled());
    EXPECT_EQ(SourceQualityItem()->toolTip(),
        "原始音质不重新编码，不能同时使用音效（增益、变速、淡入淡出、均衡器）");
    EXPECT_EQ(Bitrates()->currentData().toInt(), DefaultBitrate);
    // With gain off again the entry is enabled once more. The selection is not checked here.
    Child<QCheckBox>("checkGain")->click();
    EXPECT_TRUE(SourceQualityItem()->isEnabled());
}

TEST_F(SourceQualityCutTest, ACutInSourceQualityHoldsExactlyTheSegmentsSamples)
{
    writeWav(dir.file("song.wav"), sine(440, 4, 44100, 2, 0.3));
    makeMp3(dir.file("song.wav"), dir.file("song.mp3"));
    frame.LoadSourceFile(dir.file("song.mp3"));
    Child<QLineEdit>("edtStartPoint")->setText(QStringLiteral("0:01.013"));
    // Each edit is committed with Return before the next is set.
    QTest::keyClick(Child<QLineEdit>("edtStartPoint"), Qt::Key_Return);
    Child<QLineEdit>("edtEndPoint")->setText(QStringLiteral("0:02.5"));
    QTest::keyClick(Child<QLineEdit>("edtEndPoint"), Qt::Key_Return);
    ChooseSourceQuality();
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("ring.mp3"));
    dialogs->replies = { false }; // not to the folder

    // Clicked 10 pixels into the button, inside its area.
    QTest::mouseClick(Child<QAbstractButton>("btnExecute"), Qt::LeftButton, {}, QPoint(10, 10));

    const Signal whole = decodeWithEngine(dir.file("song.mp3"));
    const Signal cut = decodeWithEngine(dir.file("ring.mp3"));
    // 1013 × 44100 / 1000 truncates to frame 44673. The end is frame 110250, so the cut should
    // hold 65577 frames.
    const std::size_t first = 1013 * 44100 / 1000;
    const std::size_t last = 2500 * 44100 / 1000;
    ASSERT_EQ(cut.frames(), last - first);
    // Samples are interleaved stereo, so frame first starts at sample index first × 2. Every
    // sample must match exactly.
    for (std::size_t i = 0; i < cut.samples.size(); ++i)
        ASSERT_EQ(cut.samples[i], whole.samples[first * 2 + i]) << "sample " << i;
}

} // namespace
