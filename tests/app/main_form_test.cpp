/*
 * Tests the main window against a shared fixture. Each test gets fake dialogs that record message
 * boxes instead of showing them, a temporary folder for generated WAV tones, and a progress form
 * that the window is built around. Tests reach the cutter and joiner pages through the window's
 * accessors and find other widgets by object name, so renaming a widget breaks these lookups.
 * Tests of remembered state build a preference module on an ini file in the temporary folder, pass
 * it to a window with UsePreferences, close the window, then build a fresh window on the same
 * file. Checks that no box appeared read the fixture's fake dialogs.
 */
#include "app/main_form.h"

#include "base/dialogs_service.h"
#include "controls/multi_slider_trackbar.h"
#include "cutter/cutter.h"
#include "cutter/ui/cutter_frame.h"
#include "engine/engine.h"
#include "jobs/player.h"
#include "jobs/ui/cutter_progress_form.h"
#include "joiner/joinner_player.h"
#include "joiner/ui/joinner_frame.h"
#include "settings/preference_data_module.h"
#include "support/fake_dialogs.h"
#include "support/file_drop.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zvtest;

namespace {

class MainFormTest : public ::testing::Test {
protected:
    // Writes a tone of the given length in seconds into the temporary folder and returns its full
    // path. The remaining arguments to sine are passed unchanged. Names may hold non-ASCII text,
    // and several tests rely on that.
    std::string Tone(const std::string& name, double seconds)
    {
        const std::string path = dir.file(name);
        writeWav(path, sine(440, seconds, 8000, 1, 0.2));
        return path;
    }

    // Declared first, so the fake dialogs are installed before the window is built and stay until
    // after it is destroyed. Every check of dialogs->boxes reads what they recorded.
    ScopedFakeDialogs dialogs;
    TempDir dir;
    TCutterProgressForm progress;
    // Members are built in declaration order and destroyed in reverse, so the progress form this
    // window keeps a reference to is built before it and outlives it.
    TMainForm form { progress };
};

TEST_F(MainFormTest, ShowsFourPagesInAResizableWindowCaptionedWithNameAndVersion)
{
    ASSERT_TRUE(form.Initialised());
    form.show();
    EXPECT_EQ(form.windowTitle(), "Zelvora 6.5");
    // A freshly shown window opens at exactly its minimum size hint, not at a remembered size.
    EXPECT_EQ(form.size(), form.minimumSizeHint());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form.font().pixelSize(), 12);

    auto* pages = form.findChild<QTabWidget*>("JvPageControl1");
    ASSERT_NE(pages, nullptr);
    // The tab control fills the client area less 4 pixels on each side. For example, a 700 by 500
    // client rect expects a 692 by 492 tab control at (4, 4).
    EXPECT_EQ(pages->geometry(), form.rect().adjusted(4, 4, -4, -4));
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i)
        captions << pages->tabText(i);
    EXPECT_EQ(captions, QStringList({ "剪切", "合并", "使用帮助", "关于" }));
    EXPECT_EQ(pages->currentIndex(), 0);
    // The joiner frame is hosted in the second tab page, and its player exists before that page is
    // ever shown.
    EXPECT_EQ(form.JoinnerFrame()->parentWidget(), pages->widget(1));
    EXPECT_TRUE(form.JoinnerFrame()->Player) << "the joiner page is initialised with the window";

    auto* help = form.findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isReadOnly());
    EXPECT_TRUE(help->toPlainText().contains("【功能特点】"));
    EXPECT_TRUE(help->toPlainText().contains("【使用指南】"));
    // Each topic is converted from UTF-8 before the search, and a missing topic is named in the
    // failure message.
    for (const char* topic : { "“合并”页", "录音窗口", ".m4r", "快捷键", "EdgeRamps" })
        EXPECT_TRUE(help->toPlainText().contains(QString::fromUtf8(topic))) << topic;

    auto* about = form.findChild<QGroupBox*>("gboxAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->title(), "软件信息");
    QStringList aboutTexts;
    for (const QLabel* label : about->findChildren<QLabel*>())
        aboutTexts << label->text();
    EXPECT_TRUE(aboutTexts.join(' ').contains("Zelvora"));
    EXPECT_TRUE(aboutTexts.join(' ').contains("6.5"));
    // Building and showing the window must not raise any box.
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(MainFormTest, TheCutterPageTakesTheRoomAndTheSizeIsRememberedInThePreferences)
{
    // Three windows run in turn on one ini file. The first is widened by 300 and heightened by 200
    // pixels; the second must reopen at that size and is then maximised; the third must start
    // maximised.
    const std::string ini = dir.file("config/qxzelvora.ini");
    {
        TPreferenceDataModule preferences(ini);
        TMainForm window(progress);
        window.UsePreferences(preferences);
        window.show();
        const QSize smallest = window.size();
        window.resize(smallest + QSize(300, 200));
        auto* bar = window.CutterFrame()->findChild<TMultiSliderTrackbar*>("trackBarSource");
        // The source trackbar absorbs all the extra width: its slot grows from 360 to 660 pixels
        // when the window widens by 300.
        EXPECT_EQ(bar->SlotWidth(), 360 + 300);
        EXPECT_TRUE(window.close());
    }
    {
        TPreferenceDataModule preferences(ini);
        // A new preference module reads the file, so the width must already be on disk from the
        // first block. The fallback of 0 for a missing key fails this check.
        EXPECT_GT(preferences.ReadPrefInteger("MainForm\\Width", 0), 700);
        TMainForm window(progress);
        window.UsePreferences(preferences);
        window.show();
        EXPECT_EQ(window.size(), window.minimumSizeHint() + QSize(300, 200));
        // Maximising before closing is what the third block expects to find stored as Maximized=1.
        window.showMaximized();
        EXPECT_TRUE(window.close());
    }
    TPreferenceDataModule preferences(ini);
    EXPECT_EQ(preferences.ReadPrefInteger("MainForm\\Maximized", 0), 1);
    TMainForm window(progress);
    window.UsePreferences(preferences);
    // The window is never shown here, so UsePreferences alone applies the maximised state.
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window.normalGeometry().size(), window.minimumSizeHint() + QSize(300, 200))
        << "the size before maximising stays the one to come back to";
}

TEST_F(MainFormTest, ClosingWhileSomethingPlaysFreesThePlayersAndLeavesTheEngineToTheProgram)
{
    const std::string path = Tone("song.wav", 5);
    // Each pass builds its own progress form and window inside the loop, so both are destroyed
    // before the next button is tried.
    for (const char* playing : { "btnSourcePlay", "btnSegPlay" }) {
        SCOPED_TRACE(playing);
        TCutterProgressForm progressForm;
        TMainForm window(progressForm);
        window.show();
        TCutterFrame& page = *window.CutterFrame();
        page.LoadSourceFile(path);
        QTest::mouseClick(page.findChild<QAbstractButton*>(playing), Qt::LeftButton);
        // Which player runs depends on the button pressed, so either one counts.
        ASSERT_TRUE(page.SourcePlayer->Playing() || page.SegmentPlayer->Playing());
        // Lets playback run for a moment so closing happens mid-play.
        QTest::qWait(100);

        EXPECT_TRUE(window.close());
        EXPECT_FALSE(window.isVisible());
        // Both player pointers are empty right after close(), before the window is destroyed.
        EXPECT_FALSE(page.SourcePlayer);
        EXPECT_FALSE(page.SegmentPlayer);
        // Opening a new stream only succeeds while the audio engine is still up; a handle of 0
        // means the open failed.
        const zv::engine::Handle stream = zv::engine::streamCreateFile(path, 0);
        EXPECT_NE(stream, 0u) << "the engine is the program's, not the window's";
        zv::engine::streamFree(stream);
        // Anything the players posted before they went is dropped.
        QTest::qWait(100);
    }
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(MainFormTest, ClosingStopsBothPreviewsOfTheJoinerPage)
{
    TMainForm window(progress);
    window.show();
    TJoinnerFrame& page = *window.JoinnerFrame();
    page.AddFile(Tone("song.wav", 5));
    page.StartPreview();
    // PlaySelected plays the current row, so the first file is made current beforehand.
    page.findChild<QTreeWidget*>("lvSourceFile")
        ->setCurrentItem(page.findChild<QTreeWidget*>("lvSourceFile")->topLevelItem(0));
    page.PlaySelected();
    ASSERT_TRUE(page.Player->IsActive());
    // A nonzero handle means the page's own preview stream is open alongside the player.
    ASSERT_NE(page.PreviewStream.get(), 0u);

    EXPECT_TRUE(window.close());
    EXPECT_FALSE(page.Player->IsActive());
    EXPECT_EQ(page.PreviewStream.get(), 0u);
    // The preview button returns to its idle caption once closing stops the preview.
    EXPECT_EQ(page.findChild<QPushButton*>("btnPreview")->text(), "试听");
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(MainFormTest, TheDisabledWindowOfACutCannotBeClosed)
{
    const std::string path = Tone("song.wav", 2);
    form.show();
    // A disabled window stands for one with a cut in progress. close() must refuse and return
    // false.
    form.setEnabled(false);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    const zv::engine::Handle stream = zv::engine::streamCreateFile(path, 0);
    EXPECT_NE(stream, 0u) << "the audio output must stay open";
    zv::engine::streamFree(stream);
}

// The cutter page's keys work wherever the focus is while the page shows, the
// tab bar's included, and never from another page.
TEST_F(MainFormTest, TheCutterKeysWorkOnlyWhileItsPageShows)
{
    form.show();
    form.activateWindow();
    // The shortcuts fire only in an active window, so the test waits until the window system
    // reports activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TCutterFrame& page = *form.CutterFrame();
    page.LoadSourceFile(Tone("song.wav", 5));
    auto* pages = form.findChild<QTabWidget*>("JvPageControl1");
    // Keys are sent to the tab bar, which would otherwise use Space and the arrows itself.
    pages->tabBar()->setFocus();

    QTest::keyClick(pages->tabBar(), Qt::Key_Space);
    EXPECT_TRUE(page.SourcePlayer->Playing());
    QTest::keyClick(pages->tabBar(), Qt::Key_Space);
    EXPECT_FALSE(page.SourcePlayer->Playing());
    // Right is taken by the cutter page instead of moving to the next tab. It moves the source
    // position forward by at least one second, more if time passed while playing.
    QTest::keyClick(pages->tabBar(), Qt::Key_Right);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_GE(page.SourcePlayer->PositionMs(), 1000u);

    // On the joiner page the same Space must leave the source player stopped.
    pages->setCurrentIndex(1);
    QTest::keyClick(pages->tabBar(), Qt::Key_Space);
    EXPECT_FALSE(page.SourcePlayer->Playing());
}

// What users met: after Record, Stop and 剪切 in the recorder, → switched to
// the Join tab. Without a window manager nothing makes the main window active
// again when the recorder closes: its keys still arrive, at the tab bar, but
// no shortcut of an inactive window fires.
TEST_F(MainFormTest, TheCutterKeysWorkWhenTheWindowWasNotMadeActiveAgain)
{
    form.show();
    TCutterFrame& page = *form.CutterFrame();
    page.LoadSourceFile(Tone("song.wav", 5));
    auto* pages = form.findChild<QTabWidget*>("JvPageControl1");
    pages->tabBar()->setFocus();
    // A second top-level widget takes activation, so the main window is inactive while it still
    // holds the focused tab bar.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_NE(QApplication::activeWindow(), &form);

    QTest::keyClick(pages->tabBar(), Qt::Key_Right);
    EXPECT_EQ(pages->currentIndex(), 0);
    // The player never played, so a single Right step moves it from 0 to exactly 1000 ms.
    EXPECT_EQ(page.SourcePlayer->PositionMs(), 1000u);

    // Another page's tab bar keys are its own.
    pages->setCurrentIndex(1);
    QTest::keyClick(pages->tabBar(), Qt::Key_Right);
    // Here Right reaches the tab bar's own handling, moving from tab 1 to tab 2, and the source
    // position stays at 1000 ms.
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(page.SourcePlayer->PositionMs(), 1000u);
}

TEST_F(MainFormTest, ADroppedFileBecomesTheCutterSource)
{
    const std::string path = Tone("dropped.wav", 2);
    auto* pages = form.findChild<QTabWidget*>("JvPageControl1");
    // Starts on the help page so the drop must bring the cutter page forward.
    pages->setCurrentIndex(2);

    QMimeData data;
    // The list holds the temporary folder, which contains the tone, followed by the tone itself.
    // Either way the source expected afterwards is the tone's path.
    data.setUrls(
        { QUrl::fromLocalFile(dir.path().c_str()), QUrl::fromLocalFile(QString::fromStdString(path)) });
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    // The enter event must be accepted for the drop to be offered to the window.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);

    EXPECT_EQ(form.CutterFrame()->Cutter().SourceFile, path);
    EXPECT_TRUE(form.CutterFrame()->SourcePlayer);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(form.JoinnerFrame()->parentWidget(), pages->widget(1));
    EXPECT_TRUE(form.JoinnerFrame()->Player) << "the joiner page is initialised with the window";

    std::filesystem::create_directory(dir.path() / "empty");
    // A folder holding no audio files gives nothing to accept, so the drag is refused.
    EXPECT_FALSE(DragEnter(&form, *FileDrag({ dir.file("empty") }))) << "a folder without audio files";

    // Onto the joiner page, files join its list and the cutter keeps its source.
    pages->setCurrentIndex(1);
    const std::string other = Tone("其他 song.wav", 1);
    EXPECT_TRUE(DropFiles(form.JoinnerFrame(), *FileDrag({ other })));
    // The joiner's task lists only the dropped file, with its non-ASCII name kept intact.
    EXPECT_EQ(form.JoinnerFrame()->BuildTask().Files, std::vector<std::string>({ other }));
    EXPECT_EQ(form.CutterFrame()->Cutter().SourceFile, path);
    EXPECT_EQ(pages->currentIndex(), 1);
}

TEST_F(MainFormTest, ThePagesChoicesAndTheDialogsLastFolderSurviveARestart)
{
    const std::string ini = dir.file("config/qxzelvora.ini");
    const std::string folder = dir.file("音乐 folder");
    std::filesystem::create_directory(folder);
    {
        TPreferenceDataModule preferences(ini);
        TMainForm window(progress);
        window.UsePreferences(preferences);
        // Options are changed on both pages, so the ini file must carry each page's choices
        // separately, including two combo boxes that share the object name cbBitrate.
        window.CutterFrame()->findChild<QComboBox*>("cbBitrate")->setCurrentText(QStringLiteral("64"));
        window.JoinnerFrame()->findChild<QComboBox*>("cbSilence")->setCurrentText(QStringLiteral("1"));
        window.JoinnerFrame()->findChild<QComboBox*>("cbBitrate")->setCurrentText(QStringLiteral("192"));
        // The fake dialogs answer the next open-file request with a file in folder, which moves
        // the dialogs' last folder there.
        dialogs->files = { folder + "/song.wav" };
        Dialogs().openFile("选择待剪切的音乐文件", "");
        EXPECT_TRUE(window.close());
    }
    // Clears the last folder in the running process, so only the ini file can bring it back.
    Dialogs().setLastFolder("");
    TPreferenceDataModule preferences(ini);
    TMainForm window(progress);
    window.UsePreferences(preferences);
    EXPECT_EQ(window.CutterFrame()->findChild<QComboBox*>("cbBitrate")->currentText(), "64");
    // The silence choice of "1" appears as a gap of 1.0 in the joiner's task.
    EXPECT_EQ(window.JoinnerFrame()->BuildTask().Gap, 1.0);
    EXPECT_EQ(window.JoinnerFrame()->findChild<QComboBox*>("cbBitrate")->currentText(), "192");
    EXPECT_EQ(Dialogs().lastFolder(), folder);
    EXPECT_TRUE(window.close());
}

TEST_F(MainFormTest, TheFileGivenAtStartBecomesTheCutterSourceOrIsReported)
{
    form.show();
    const std::string song = Tone("歌 song.wav", 2);
    form.OpenAtStart(song);
    EXPECT_EQ(form.CutterFrame()->Cutter().SourceFile, song);
    EXPECT_TRUE(form.CutterFrame()->SourcePlayer);
    EXPECT_TRUE(dialogs->boxes.empty());

    const std::string bad = dir.file("notes.mp3");
    // A file holding plain text stands in for an unreadable audio format.
    std::ofstream(bad) << "not audio";
    form.OpenAtStart(bad);
    form.OpenAtStart(dir.file("missing.mp3"));
    // Each failed open raises exactly one box, and the window stays up.
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    for (const Box& box : dialogs->boxes) {
        EXPECT_EQ(box.kind, BoxKind::Show);
        EXPECT_EQ(box.caption, "Zelvora");
        EXPECT_EQ(box.icon, DialogIcon::Error);
    }
    // Each message ends with the file's path and a code in brackets: 41 for the text file and 2
    // for the missing one.
    EXPECT_EQ(dialogs->boxes[0].text, "文件打开失败：不支持的文件格式 " + bad + " (41)");
    EXPECT_EQ(dialogs->boxes[1].text, "文件打开失败：找不到文件 " + dir.file("missing.mp3") + " (2)");
    // Failed opens leave the earlier source loaded.
    EXPECT_EQ(form.CutterFrame()->Cutter().SourceFile, song);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
