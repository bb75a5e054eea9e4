/*
 * Drives the joiner page through its real widgets, which it finds by object name, with dialogs
 * faked so that every box shown is recorded and every reply is scripted. The fixture builds a main
 * window, a progress form and an observing job host, and starts the frame against them. Files are
 * added by queuing a list for the open dialog and clicking the add button. The tests cover listing
 * and reordering rows, drag and drop, the timing and bit rate lists and their saving, mix and
 * single-file preview on the engine's output, output path resolution and the default name, and
 * full joins checked by decoding the written MP3.
 */
#include "joiner/ui/joinner_frame.h"

#include "app/widget_post.h"
#include "base/audio_formats.h"
#include "controls/balloon_hint.h"
#include "engine/engine.h"
#include "jobs/ui/cutter_progress_form.h"
#include "jobs/ui/widget_job_host.h"
#include "joiner/joinner_player.h"
#include "settings/preference_data_module.h"
#include "support/disk_capture.h"
#include "support/fake_dialogs.h"
#include "support/file_checks.h"
#include "support/file_drop.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace zvtest;
namespace fs = std::filesystem;
namespace ze = zv::engine;

namespace {

// The program's job host, but the file manager is only recorded, and what
// the windows show when the completion question comes is noted.
class ObservedJobHost : public TWidgetJobHost {
public:
    // Keeps references to both windows so AskShowFile can read their state at the moment the
    // question comes; both must outlive the host, which the fixture's member order gives.
    ObservedJobHost(QWidget& mainWindow, TCutterProgressForm& progress)
        : TWidgetJobHost(mainWindow, progress)
        , m_mainWindow(mainWindow)
        , m_progress(progress)
    {
    }

    // Notes whether the main window was disabled and the progress form still visible, then lets
    // the base class ask, so the scripted reply decides whether ShowFile follows.
    bool AskShowFile(const std::string& caption, const std::string& text) override
    {
        askedWhileBusy = !m_mainWindow.isEnabled();
        askedOverProgress = m_progress.isVisible();
        return TWidgetJobHost::AskShowFile(caption, text);
    }
    // Yes only records the path, so no file manager is opened.
    void ShowFile(const std::string& path) override { shown.push_back(path); }

    // Public so tests read them directly; each question overwrites both flags, so they describe
    // the last question asked.
    bool askedWhileBusy = false;
    bool askedOverProgress = false;
    std::vector<std::string> shown;

private:
    QWidget& m_mainWindow;
    TCutterProgressForm& m_progress;
};

// The page on the program's audio output (SDL's dummy driver in tests, which
// plays in real time); the preview's end comes through the Qt event loop as
// in the program.
class JoinnerFrameTest : public ::testing::Test {
protected:
    // InitJoiner runs before any test touches the frame; DoneJoiner runs in the destructor body,
    // before any member, the frame included, is destroyed.
    JoinnerFrameTest() { frame.InitJoiner(host, WidgetPost()); }
    ~JoinnerFrameTest() override { frame.DoneJoiner(); }

    // Looks up by object name; names such as "ToolButton5" are the widgets' own object names, used
    // as they stand.
    template <typename T> T* Child(const char* name) { return zvtest::Child<T>(&frame, name); }

    // Writes a stereo 44.1 kHz sine at amplitude 0.3 into the temp folder and returns its path; a
    // second call with the same name rewrites the file.
    std::string Tone(const std::string& name, double seconds, double hz = 440)
    {
        const std::string path = dir.file(name);
        writeWav(path, sine(hz, seconds, 44100, 2, 0.3));
        return path;
    }

    // Adds the files through the page's open dialog.
    void Add(const std::vector<std::string>& files)
    {
        // Queued before the click so the fake open dialog returns this list; an empty list adds
        // nothing, as the end of the first test shows.
        dialogs->fileLists.push_back(files);
        Click("btnAddFile");
    }

    // Sends real mouse events, so the button's clicked signal reaches the page's slot as a user's
    // click would.
    void Click(const char* button) { QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton); }
    QTreeWidget* List() { return Child<QTreeWidget>("lvSourceFile"); }
    // Every row's columns joined by "|".
    std::vector<std::string> Rows()
    {
        // Reads hidden columns too, so a row reads like "tone.wav|00:01|1250|<full path>": name,
        // length, milliseconds and path.
        std::vector<std::string> rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            QStringList columns;
            for (int column = 0; column < List()->columnCount(); ++column)
                columns << List()->topLevelItem(i)->text(column);
            rows.push_back(columns.join(QLatin1Char('|')).toStdString());
        }
        return rows;
    }
    std::vector<std::string> Names()
    {
        // Only column 0, the displayed file name.
        std::vector<std::string> names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            names.push_back(List()->topLevelItem(i)->text(0).toStdString());
        return names;
    }
    int SelectedRow()
    {
        // -1 when nothing is selected; with several selected, only the first counts.
        const QList<QTreeWidgetItem*> selected = List()->selectedItems();
        return selected.isEmpty() ? -1 : List()->indexOfTopLevelItem(selected.constFirst());
    }
    QString PreviewCaption() { return Child<QPushButton>("btnPreview")->text(); }
    bool TimingListsEnabled()
    {
        // True only when both lists are enabled; a running preview disables them.
        return Child<QWidget>("cbFade")->isEnabled() && Child<QWidget>("cbSilence")->isEnabled();
    }
    void SetText(const char* edit, const std::string& text)
    {
        Child<QLineEdit>(edit)->setText(QString::fromStdString(text));
    }
    void Choose(const char* list, const char* item)
    {
        // On a non-editable combo, setCurrentText selects the matching item; a text it does not
        // offer leaves the selection unchanged.
        Child<QComboBox>(list)->setCurrentText(QString::fromLatin1(item));
    }

    // Member order matters: the fake dialogs exist before any widget that could show a box,
    // mainWindow and progress come before the host that refers to them, and the frame, declared
    // last, is destroyed first.
    ScopedFakeDialogs dialogs;
    TempDir dir;
    QWidget mainWindow;
    TCutterProgressForm progress;
    ObservedJobHost host { mainWindow, progress };
    TJoinnerFrame frame;
};

TEST_F(JoinnerFrameTest, AddingListsEveryReadableFileWithItsLengthAndWarnsOfTheOthers)
{
    // 1.25 s is listed as "00:01" and 1250 ms.
    const std::string tone = Tone("tone.wav", 1.25);
    const std::string notAudio = dir.file("notes.mp3");
    std::ofstream(notAudio) << "not audio";
    // 3725.5 seconds, small at 1000 Hz and 8 bits.
    const std::string hour = dir.file("长.wav");
    // The extra half second is dropped in the list: 3725.5 s shows as 01:02:05 and 3725500 ms.
    writeWav(hour, Signal { 1000, 1, std::vector<float>(3'725'500, 0.1f) }, 8);

    // The order given is kept, the repeated tone gets a second row, and the non-audio file is left
    // out with a warning.
    Add({ tone, notAudio, hour, tone });

    EXPECT_EQ(Rows(),
        std::vector<std::string>({ "tone.wav|00:01|1250|" + tone, "长.wav|01:02:05|3725500|" + hour,
            "tone.wav|00:01|1250|" + tone }));
    // Two boxes: the open dialog itself, then one warning for the unreadable file.
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[0].kind, BoxKind::OpenFiles);
    EXPECT_EQ(dialogs->boxes[0].caption, "添加要合并的文件");
    EXPECT_EQ(dialogs->boxes[0].text, OpenDialogFilter());
    EXPECT_EQ(dialogs->boxes[1].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs->boxes[1].caption, "文件打开失败");
    EXPECT_EQ(dialogs->boxes[1].text, "文件打开失败：不支持的文件格式 " + notAudio + " (41)");
    // 1.25 + 3725.5 + 1.25 = 3728 seconds over the three rows.
    EXPECT_DOUBLE_EQ(frame.ListSeconds(), 3728.0);

    // Only name and duration are shown.
    EXPECT_EQ(List()->headerItem()->text(0), "文件名");
    EXPECT_EQ(List()->headerItem()->text(1), "时长");
    // Only the two visible columns have set widths; columns 2 and 3 hold the milliseconds and the
    // path.
    EXPECT_EQ(List()->columnWidth(0), 200);
    EXPECT_EQ(List()->columnWidth(1), 80);
    EXPECT_FALSE(List()->isColumnHidden(1));
    EXPECT_TRUE(List()->isColumnHidden(2));
    EXPECT_TRUE(List()->isColumnHidden(3));

    // An empty pick, like a cancelled dialog, leaves the three rows.
    Add({});
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(JoinnerFrameTest, MovingRemovingAndClearingRows)
{
    Add({ Tone("a.wav", 0.2), Tone("b.wav", 0.2), Tone("c.wav", 0.2) });
    dialogs->boxes.clear();

    // With no current row, up and down each give an info box and move nothing.
    List()->setCurrentItem(nullptr);
    Click("btnUp");
    Click("btnDown");
    EXPECT_EQ(dialogs->described(),
        std::vector<std::string>(
            { "info: 提示 | 请在列表里选中要上移的文件。", "info: 提示 | 请在列表里选中要下移的文件。" }));

    // The moved file stays selected and moves on with every click.
    List()->setCurrentItem(List()->topLevelItem(0));
    // a.wav starts at row 0; two moves down take it to the bottom, and the selection follows it.
    Click("btnDown");
    Click("btnDown");
    EXPECT_EQ(Names(), std::vector<std::string>({ "b.wav", "c.wav", "a.wav" }));
    EXPECT_EQ(SelectedRow(), 2);
    // Down at the last row does nothing; up then moves a.wav to row 1.
    Click("btnDown");
    Click("btnUp");
    EXPECT_EQ(Names(), std::vector<std::string>({ "b.wav", "a.wav", "c.wav" }));
    EXPECT_EQ(SelectedRow(), 1);
    // BuildTask takes the full paths in the order displayed.
    EXPECT_EQ(frame.BuildTask().Files,
        std::vector<std::string>({ dir.file("b.wav"), dir.file("a.wav"), dir.file("c.wav") }));
    List()->setCurrentItem(List()->topLevelItem(0));
    // Up on the first row leaves the order as it was.
    Click("btnUp");
    EXPECT_EQ(Names(), std::vector<std::string>({ "b.wav", "a.wav", "c.wav" }));

    // Removing the selected row selects the row that takes the focus.
    List()->setCurrentItem(List()->topLevelItem(1));
    // ToolButton5 removes the current row; a.wav at row 1 goes.
    Click("ToolButton5");
    EXPECT_EQ(Names(), std::vector<std::string>({ "b.wav", "c.wav" }));
    EXPECT_NE(SelectedRow(), -1);
    // Emptying the list asks first, and only when there is something to lose.
    dialogs->boxes.clear();
    // Replies are used in order: No keeps the list and Yes clears it. The third click on an empty
    // list asks nothing, so only two questions, each naming the 2 rows, are recorded.
    dialogs->replies = { false, true };
    Click("ToolButton6");
    EXPECT_EQ(Names(), std::vector<std::string>({ "b.wav", "c.wav" }));
    Click("ToolButton6");
    EXPECT_TRUE(Names().empty());
    Click("ToolButton6");
    const std::string asked = "question: 清空文件列表 | 要把列表里的 2 个文件全部移除吗？ | No";
    EXPECT_EQ(dialogs->described(), std::vector<std::string>({ asked, asked }));
}

TEST_F(JoinnerFrameTest, DroppedFilesAndFoldersAreAddedInTheOrderDropped)
{
    const std::string spaced = Tone("my song 1.wav", 0.3);
    const std::string chinese = Tone("歌曲 二.wav", 0.3);
    const std::string notes = dir.file("notes.txt");
    std::ofstream(notes) << "not audio";
    // The subfolder's file, the hidden file and cover.jpg are all left out of the drop below, and
    // cover.jpg brings no warning, so only notes.txt gets one.
    fs::create_directories(dir.path() / "专辑 A" / "inner");
    for (const char* name : { "专辑 A/b.wav", "专辑 A/A 1.wav", "专辑 A/.hidden.wav", "专辑 A/inner/c.wav" })
        Tone(name, 0.2);
    std::ofstream(dir.file("专辑 A/cover.jpg")) << "picture";
    fs::create_directory(dir.path() / "empty");

    // A dropped file goes through the add-file rules: a non-audio one is
    // warned about as there; a folder gives its audio files, sorted by name.
    const auto data = FileDrag({ chinese, dir.file("专辑 A"), notes, spaced });
    EXPECT_TRUE(DropFiles(&frame, *data));
    EXPECT_EQ(Names(), std::vector<std::string>({ "歌曲 二.wav", "A 1.wav", "b.wav", "my song 1.wav" }));
    EXPECT_EQ(frame.BuildTask().Files[1], dir.file("专辑 A/A 1.wav"));
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs->boxes[0].caption, "文件打开失败");
    EXPECT_EQ(dialogs->boxes[0].text, "文件打开失败：不支持的文件格式 " + notes + " (41)");

    // Dropping a file already listed appends it again, giving five rows.
    EXPECT_TRUE(DropFiles(&frame, *FileDrag({ spaced })));
    EXPECT_EQ(Names().back(), "my song 1.wav");
    EXPECT_EQ(Names().size(), 5u);

    // Nothing to add: the drag is refused.
    EXPECT_FALSE(DragEnter(&frame, *FileDrag({ dir.file("empty"), dir.file("gone.wav") })));
    QMimeData web;
    web.setUrls({ QUrl(QStringLiteral("https://example.org/song.mp3")) });
    EXPECT_FALSE(DragEnter(&frame, web));
    EXPECT_EQ(Names().size(), 5u);
}

TEST_F(JoinnerFrameTest, TheTimingListsAndTheBitrateListOfferTheirValues)
{
    // All item texts joined by spaces, then " / " and the current text, so the three lists can be
    // checked in one comparison each.
    const auto items = [this](const char* name) {
        QStringList texts;
        for (int i = 0; i < Child<QComboBox>(name)->count(); ++i)
            texts << Child<QComboBox>(name)->itemText(i);
        return (texts.join(' ') + " / " + Child<QComboBox>(name)->currentText()).toStdString();
    };
    EXPECT_EQ(items("cbFade"), "0 0.5 1 2 3 4 5 / 0.5");
    EXPECT_EQ(items("cbSilence"), "-5 -4 -3 -2 -1 -0.5 0 0.5 1 2 3 4 5 / -0.5");
    EXPECT_EQ(items("cbBitrate"), "32 40 48 56 64 80 96 112 128 160 192 224 256 320 / 128");

    TJoinTask task = frame.BuildTask();
    EXPECT_TRUE(task.Files.empty());
    // The single fade list sets both FadeIn and FadeOut.
    EXPECT_EQ(task.FadeIn, 0.5);
    EXPECT_EQ(task.FadeOut, 0.5);
    EXPECT_EQ(task.Gap, -0.5);
    Choose("cbFade", "2");
    Choose("cbSilence", "3");
    task = frame.BuildTask();
    EXPECT_EQ(task.FadeIn, 2.0);
    EXPECT_EQ(task.FadeOut, 2.0);
    EXPECT_EQ(task.Gap, 3.0);
}

TEST_F(JoinnerFrameTest, TheFadeTheGapAndTheBitrateSurviveARestart)
{
    // The ini sits in a folder that does not exist yet, so the first load finds no file.
    const std::string ini = dir.file("config/qxzelvora.ini");
    const std::pair<const char*, const char*> chosen[]
        = { { "cbFade", "0" }, { "cbSilence", "2" }, { "cbBitrate", "320" } };
    {
        // The second module on the same path is built only after this one goes out of scope at the
        // end of the block.
        TPreferenceDataModule preferences(ini);
        frame.LoadPreferences(preferences);
        EXPECT_EQ(frame.BuildTask().Gap, -0.5) << "the defaults without a file";
        for (const auto& [list, item] : chosen)
            Choose(list, item);
        frame.SavePreferences(preferences);
    }
    TPreferenceDataModule preferences(ini);
    TJoinnerFrame again;
    again.LoadPreferences(preferences);
    for (const auto& [list, item] : chosen)
        EXPECT_EQ(zvtest::Child<QComboBox>(&again, list)->currentText().toStdString(), item) << list;

    // A value the lists do not offer (a hand-edited file) leaves the default.
    preferences.WritePrefInteger("Joiner\\FadeMs", 700);
    preferences.WritePrefInteger("Joiner\\Bitrate", 100);
    TJoinnerFrame edited;
    edited.LoadPreferences(preferences);
    EXPECT_EQ(zvtest::Child<QComboBox>(&edited, "cbFade")->currentText(), "0.5");
    EXPECT_EQ(zvtest::Child<QComboBox>(&edited, "cbBitrate")->currentText(), "128");
}

TEST_F(JoinnerFrameTest, TheMixPreviewStartsStopsAndEndsByItself)
{
    // An empty list refuses the preview with an info box, and the caption stays the same.
    Click("btnPreview");
    EXPECT_EQ(dialogs->described(), std::vector<std::string>({ "info: 列表为空 | 请先添加要合并的文件" }));
    EXPECT_EQ(PreviewCaption(), "试听");

    Add({ Tone("a.wav", 1.6), Tone("b.wav", 1.6, 880) });
    auto* time = Child<QLabel>("lbPreviewTime");
    // The time label stays empty until a preview runs.
    EXPECT_EQ(time->text(), "");
    Click("btnPreview");
    EXPECT_EQ(PreviewCaption(), "停止");
    EXPECT_FALSE(Child<QWidget>("cbFade")->isEnabled());
    EXPECT_FALSE(Child<QWidget>("cbSilence")->isEnabled());
    EXPECT_TRUE(frame.Player->IsActive());
    // 1.6 + 1.6 - 0.5 seconds, rounded; the position follows the sound heard.
    EXPECT_EQ(time->text(), "正在试听 00:00 / 00:03");
    // The output plays in real time, so this waits up to 10 s for the label to pass one second;
    // qWaitFor keeps the event loop running meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return time->text() == "正在试听 00:01 / 00:03"; }, 10000))
        << time->text().toStdString();
    // Stopping by hand clears the label and enables the timing lists again.
    Click("btnPreview");
    EXPECT_EQ(PreviewCaption(), "试听");
    EXPECT_EQ(time->text(), "");
    EXPECT_TRUE(TimingListsEnabled());
    EXPECT_FALSE(frame.Player->IsActive());

    // Left to play, the 2.7 s mix ends by itself, and its end comes through the event loop.
    Click("btnPreview");
    ASSERT_EQ(PreviewCaption(), "停止");
    ASSERT_TRUE(QTest::qWaitFor([&] { return PreviewCaption() == "试听"; }, 10000));
    EXPECT_TRUE(TimingListsEnabled());
    EXPECT_EQ(time->text(), "");

    // Only the open dialog and the empty-list info: stopping and ending show no box.
    EXPECT_EQ(dialogs->boxes.size(), 2u);
}

// A file gone since it was listed: the first at once, a later one when its
// turn comes, which ends the mix early.
TEST_F(JoinnerFrameTest, AMixPreviewWithAFileGoneIsReportedAndLeavesThePageIdle)
{
    for (const std::size_t broken : { 0u, 1u }) {
        SCOPED_TRACE(broken);
        const std::vector<std::string> files = { Tone("a.wav", 0.5), Tone("b.wav", 0.5) };
        // A Yes is queued so a list left by an earlier round can be cleared; an empty list asks
        // nothing, so the unused reply is dropped.
        dialogs->replies = { true };
        Click("ToolButton6");
        dialogs->replies.clear();
        Add(files);
        // The file goes only after it has been listed.
        fs::remove(files[broken]);
        dialogs->boxes.clear();

        Click("btnPreview");
        // For the second file the error comes only when the mix reaches it, so this waits for the
        // box.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->boxes.empty(); }, 10000));
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Error);
        EXPECT_EQ(dialogs->boxes[0].text, "文件打开失败：找不到文件 " + files[broken] + " (2)");
        EXPECT_EQ(PreviewCaption(), "试听");
        EXPECT_TRUE(TimingListsEnabled());
    }
}

TEST_F(JoinnerFrameTest, OneFilePlaysAloneBesideTheMixAndStopsOnItsOwn)
{
    const std::string gone = Tone("gone.wav", 0.5);
    // 5 s files keep playing through the test, and the third file is gone before any play.
    Add({ Tone("a.wav", 5), Tone("b.wav", 5), gone });
    fs::remove(gone);
    // Shown so visualItemRect gives real geometry and the viewport takes the clicks.
    frame.show();
    QTreeWidgetItem* second = List()->topLevelItem(1);
    // As a mouse sends it: the double click comes after a first click.
    const QPoint at = List()->visualItemRect(second).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    // PreviewStream holds an engine handle; 0 means no single file is playing.
    ASSERT_NE(frame.PreviewStream.get(), 0u);
    EXPECT_EQ(ze::channelIsActive(frame.PreviewStream.get()), ze::Activity::Playing);

    Click("btnPreview");
    EXPECT_TRUE(frame.Player->IsActive());
    const ze::Handle single = frame.PreviewStream.get();
    EXPECT_EQ(ze::channelIsActive(single), ze::Activity::Playing) << "the mix does not stop the single file";
    // stopPlaySelect ends only the single file: its handle is cleared while the mix plays on.
    Click("stopPlaySelect");
    EXPECT_EQ(frame.PreviewStream.get(), 0u);
    EXPECT_TRUE(frame.Player->IsActive()) << "nor the single file the mix";

    // A file gone since it was listed: the error report, and nothing plays.
    List()->setCurrentItem(List()->topLevelItem(2));
    // The missing file gives a second box after the open dialog, this one with an error icon, and
    // no handle is kept.
    Click("btnPlaySelect");
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[1].icon, DialogIcon::Error);
    EXPECT_EQ(frame.PreviewStream.get(), 0u);
}

TEST_F(JoinnerFrameTest, TheFolderEditFollowsTheRadiosAndTheNameHintShowsOnlyForAnEmptyName)
{
    auto* outDir = Child<QLineEdit>("edtOutDir");
    EXPECT_TRUE(Child<QRadioButton>("radioOutAsSource")->isChecked());
    EXPECT_FALSE(outDir->isEnabled());
    Click("radioOutToUserDefine");
    EXPECT_TRUE(outDir->isEnabled());
    // Queued for the fake folder chooser, which the edit's embedded tool button opens.
    dialogs->files = { dir.path().string() };
    outDir->findChild<QToolButton*>()->click();
    EXPECT_EQ(dialogs->boxes.at(0).kind, BoxKind::ChooseFolder);
    EXPECT_EQ(dialogs->boxes.at(0).caption, "请选择合并文件的存放目录。");
    EXPECT_EQ(outDir->text().toStdString(), dir.path().string());
    Click("radioOutAsSource");
    EXPECT_FALSE(outDir->isEnabled());

    auto* name = Child<QLineEdit>("edtOutFileName");
    auto* hint = Child<TBalloonHint>("Hint1");
    const auto send = [name](QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(name, &event);
    };
    // A name of spaces counts as empty, so entering the edit shows the hint.
    name->setText(QStringLiteral("  "));
    send(QEvent::Enter);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->Header(), "文件名");
    EXPECT_EQ(hint->Text(), "不填则自动生成。");
    // The hint hides itself after 8000 ms if the pointer stays.
    EXPECT_EQ(hint->findChild<QTimer*>(QStringLiteral("timerHide"))->interval(), 8000);
    send(QEvent::Leave);
    EXPECT_FALSE(hint->isVisible());
    send(QEvent::Enter);
    // Typing a name while the hint shows hides it, and a later enter shows none.
    name->setText(QStringLiteral("a"));
    EXPECT_FALSE(hint->isVisible());
    send(QEvent::Enter);
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(JoinnerFrameTest, ResolveOutputPathFollowsFolderNameAndFileChecks)
{
    fs::create_directory(dir.path() / "src");
    fs::create_directory(dir.path() / "out");
    // A path through this link names the same file as one in src, which the listed-file cases rely
    // on.
    fs::create_directory_symlink(dir.path() / "src", dir.path() / "link");
    const std::vector<std::string> files = { dir.file("src/甲.mp3"), dir.file("src/乙.wma") };
    for (const std::string& file : files)
        std::ofstream(file) << "audio";
    std::ofstream(dir.file("out/exists.mp3")) << "old";
    const std::string refused = "message: 输出文件不能是源文件本身，请另选输出文件。";

    // In every text "$" stands for the temp folder; an empty expected means the path is refused.
    struct Case {
        const char* what;
        const char* userFolder; // nullptr: the first file's folder
        const char* name;
        // replies answer the questions in order; picks are what the save dialog returns, with "" a
        // cancel.
        std::deque<bool> replies;
        std::deque<std::string> picks;
        const char* expected;
        std::vector<std::string> boxes;
    };
    // Examples: " abc " is trimmed and gets .mp3 in the first file's folder; "a.wav" becomes
    // "a.wav.mp3"; "$/out/" with a trailing slash resolves like "$/out"; an existing file is asked
    // about, and only Yes keeps the path.
    const Case cases[] = {
        { "typed name without extension gets .mp3", nullptr, " abc ", {}, {}, "$/src/abc.mp3", {} },
        { "typed name in the user folder", "$/out", "x.mp3", {}, {}, "$/out/x.mp3", {} },
        { "a Chinese name gets .mp3", "$/out", "合并测试", {}, {}, "$/out/合并测试.mp3", {} },
        { "another audio extension stays, .mp3 follows", "$/out", "a.wav", {}, {}, "$/out/a.wav.mp3", {} },
        { ".mp3 in any case is kept", "$/out", "a.MP3", {}, {}, "$/out/a.MP3", {} },
        { "a folder gone since is not checked", "$/gone", "x.mp3", {}, {}, "$/gone/x.mp3", {} },
        { "invalid name", "$/out", "a?b.mp3", {}, {}, "",
            { "warning: 文件名无效 | 输出文件名不能包含如下字符：\r \\ / : * ? \" < > |" } },
        { "existing file, Yes", "$/out", "exists.mp3", { true }, {}, "$/out/exists.mp3",
            { "question: 目标文件已经存在 | 文件“exists.mp3”已经存在，是否覆盖？ | No" } },
        { "existing file, No", "$/out/", "exists.mp3", { false }, {}, "",
            { "question: 目标文件已经存在 | 文件“exists.mp3”已经存在，是否覆盖？ | No" } },
        { "a listed file", nullptr, "甲.mp3", {}, {}, "", { refused } },
        { "a listed file through a linked folder", "$/link", "甲.mp3", {}, {}, "", { refused } },
        { "no name: the dialog proposes the joined names", nullptr, "", {}, { "$/out/mix.mp3" },
            "$/out/mix.mp3", { "save: in '$/src/' name '甲_乙.mp3' ext mp3" } },
        { "dialog cancelled", "$/out", "", {}, { "" }, "", { "save: in '$/out/' name '甲_乙.mp3' ext mp3" } },
        { "dialog name with another extension gets .mp3 and its own question", "$/out", "", { false },
            { "$/out/exists" }, "",
            { "save: in '$/out/' name '甲_乙.mp3' ext mp3",
                "question: 目标文件已经存在 | 文件“exists.mp3”已经存在，是否覆盖？ | No" } },
        { "dialog picking a listed file", "$/out", "", {}, { "$/link/甲.mp3" }, "",
            { "save: in '$/out/' name '甲_乙.mp3' ext mp3", refused } },
        { "no folder: a message, then the dialog with the typed name", "", "abc", {}, { "$/out/y.mp3" },
            "$/out/y.mp3", { "message: 请指定输出文件的存放目录", "save: in '' name 'abc.mp3' ext mp3" } },
        { "a folder gone since, without a name", "$/gone", "", {}, { "$/out/y.mp3" }, "$/out/y.mp3",
            { "info: 目录不存在 | 目录不存在：$/gone，请重新选择输出目录。",
                "save: in '' name '甲_乙.mp3' ext mp3" } },
    };
    // Replaces every "$", not only the first.
    const auto expand = [this](std::string text) {
        for (std::size_t at; (at = text.find('$')) != std::string::npos;)
            text.replace(at, 1, dir.path().string());
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets both radios and the folder edit itself, so no case depends on the one
        // before.
        if (c.userFolder) {
            Click("radioOutToUserDefine");
            SetText("edtOutDir", expand(c.userFolder));
        } else {
            Click("radioOutAsSource");
        }
        SetText("edtOutFileName", c.name);
        dialogs->boxes.clear();
        dialogs->replies = c.replies;
        // Appended to the queue the fake save dialog takes its results from.
        for (const std::string& pick : c.picks)
            dialogs->files.push_back(expand(pick));

        EXPECT_EQ(frame.ResolveOutputPath(files), expand(c.expected));
        std::vector<std::string> expectedBoxes;
        for (const std::string& box : c.boxes)
            expectedBoxes.push_back(expand(box));
        EXPECT_EQ(dialogs->described(), expectedBoxes);
        // Every save dialog shows the same title, filter and default extension.
        for (const Box& box : dialogs->boxes)
            if (box.kind == BoxKind::SaveFile) {
                EXPECT_EQ(box.save.title, "请指定输出文件的存放位置和文件名");
                EXPECT_EQ(box.save.filter, "Mp3 files (*.mp3)|*.mp3");
                EXPECT_EQ(box.save.defaultExt, "mp3");
            }
    }
    // No case, the refused ones included, touches the source files.
    EXPECT_EQ(readBytes(files[0]), "audio");
    EXPECT_EQ(readBytes(files[1]), "audio");
}

TEST(JoinnerFrameName, DefaultOutputNameJoinsTheNamesAndKeepsLongOnesShortWithoutSplittingCharacters)
{
    // Builds a string of piece repeated the given number of times.
    const auto repeat = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    struct Case {
        std::vector<std::string> files;
        std::string expected;
    };
    // Empty stems such as ".mp3" add nothing, and with no stems left the name is just ".mp3".
    // Names longer than 119 units are cut to 60: 60 a, "_" and 59 b make 120, leaving the 60 a.
    // Each of 铃, é and 🎵 counts two units, so "a" and 60 铃 make 121, and 60 units keep "a" and 29
    // 铃, since one more 铃 would reach 61.
    const Case cases[] = {
        { { "/music/甲.mp3", "/other/乙.wma" }, "甲_乙.mp3" },
        { { "/music/.mp3" }, ".mp3" },
        { { "/music/.mp3", "/music/a.b.wav", "/music/noext", "/music/.wav" }, "a.b_noext.mp3" },
        { {}, ".mp3" },
        // 119 units stay; from 120 on the first 60 remain.
        { { "/m/" + repeat("a", 119) + ".wav" }, repeat("a", 119) + ".mp3" },
        { { "/m/" + repeat("a", 120) + ".wav" }, repeat("a", 60) + ".mp3" },
        { { "/m/" + repeat("a", 60) + ".wav", "/m/" + repeat("b", 59) + ".wav" }, repeat("a", 60) + ".mp3" },
        // A Chinese character counts two units, and none is cut in half.
        { { "/m/" + repeat("铃", 60) + ".mp3" }, repeat("铃", 30) + ".mp3" },
        { { "/m/a" + repeat("铃", 59) + ".mp3" }, "a" + repeat("铃", 59) + ".mp3" },
        { { "/m/a" + repeat("铃", 60) + ".mp3" }, "a" + repeat("铃", 29) + ".mp3" },
        { { "/m/" + repeat("é", 60) + ".mp3" }, repeat("é", 30) + ".mp3" },
        { { "/m/" + repeat("🎵", 61) + ".mp3" }, repeat("🎵", 30) + ".mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.empty() ? std::string("no files") : c.files.front());
        EXPECT_EQ(TJoinnerFrame::DefaultOutputName(c.files), c.expected);
    }
}

// The whole way from the page's controls to the file: the timing lists and
// the bit rate reach the join, the progress window closes before the
// completion question, which names the file, the windows wait until it has
// been answered, and Yes shows the file.
TEST_F(JoinnerFrameTest, AJoinWritesTheMixAndEndsWithTheCompletionQuestion)
{
    // With no fade and a 1 s gap, 1.0 + 1 + 1.5 = 3.5 s of mix.
    Add({ Tone("a.wav", 1.0, 440), Tone("b.wav", 1.5, 880) });
    Choose("cbFade", "0");
    Choose("cbSilence", "1");
    Choose("cbBitrate", "64");
    SetText("edtOutFileName", "mix.mp3");
    dialogs->boxes.clear();
    // The Yes makes the host record the file in shown.
    dialogs->replies = { true };
    // Shown so the host can check that the main window was disabled while the question was asked.
    mainWindow.show();

    // The click returns only after the join and its question, so everything below can be checked
    // at once.
    Click("btnExecute");

    EXPECT_EQ(dialogs->described(),
        std::vector<std::string>({ "question: 合并完成 | 合并完成，文件保存为：\r" + dir.file("mix.mp3")
            + "\r\r要打开文件所在目录吗？ | Yes" }));
    EXPECT_TRUE(host.askedWhileBusy);
    EXPECT_FALSE(host.askedOverProgress);
    EXPECT_EQ(host.shown, std::vector<std::string>({ dir.file("mix.mp3") }));
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "合并");
    // 3.5 seconds of mix over 2.5 listed: the bar stays full past the end.
    EXPECT_EQ(progress.GetProgress(), 100);

    const Signal mix = decodeWithEngine(dir.file("mix.mp3"));
    EXPECT_NEAR(mix.seconds(), 3.5, 0.03);
    EXPECT_NEAR(dominantHz(mix.mono(0.2, 0.8), mix.rate, 300, 1000), 440, 2);
    // 1.2 to 1.8 s lies inside the gap that runs from 1.0 to 2.0 s.
    EXPECT_LT(rmsDb(mix.mono(1.2, 1.8)), -60) << "the pause between the files";
    EXPECT_NEAR(dominantHz(mix.mono(2.2, 3.2), mix.rate, 300, 1000), 880, 2);
    // 64 kbit/s: about 8 kB a second.
    EXPECT_LT(fs::file_size(dir.file("mix.mp3")), 40'000u);
}

TEST_F(JoinnerFrameTest, TheSameLoudnessIsOffByDefaultAndOnBringsEveryFileToIt)
{
    EXPECT_FALSE(Child<QCheckBox>("checkLoudness")->isChecked());
    // Two stereo 1 kHz tones whose peaks in dBFS are their loudness in LUFS:
    // -40 and -6.
    writeWav(dir.file("soft.wav"), sine(1000, 1.5, 44100, 2, 0.01));
    writeWav(dir.file("loud.wav"), sine(1000, 1.5, 44100, 2, 0.5));
    Add({ dir.file("soft.wav"), dir.file("loud.wav") });
    // With no fade and no gap, the soft tone fills 0 to 1.5 s and the loud one 1.5 to 3.0 s; both
    // measuring windows lie inside one tone.
    Choose("cbFade", "0");
    Choose("cbSilence", "0");
    // At 128 kbit/s the encoder takes almost 1 dB off a pure tone.
    Choose("cbBitrate", "320");
    Child<QCheckBox>("checkLoudness")->setChecked(true);
    SetText("edtOutFileName", "same.mp3");
    // No, so nothing is shown after the join.
    dialogs->replies = { false };
    Click("btnExecute");

    const Signal mix = decodeWithEngine(dir.file("same.mp3"));
    EXPECT_NEAR(toneDb(mix, 1000, 0.3, 1.2), JoinLoudnessLufs, 0.5);
    EXPECT_NEAR(toneDb(mix, 1000, 1.8, 2.7), JoinLoudnessLufs, 0.5);
}

TEST_F(JoinnerFrameTest, AFailedJoinIsReportedWithoutTheQuestionAndGivesTheWindowsBack)
{
    struct Case {
        const char* what;
        int broken; // the listed file that is gone when the join starts
    };
    for (const Case c : { Case { "the first file", 0 }, Case { "a later file", 1 } }) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> files = { Tone("a.wav", 0.5), Tone("b.wav", 0.5) };
        // A Yes clears a list left by the round before; the reply is dropped afterwards.
        dialogs->replies = { true };
        Click("ToolButton6");
        dialogs->replies.clear();
        Add(files);
        fs::remove(files[static_cast<std::size_t>(c.broken)]);
        SetText("edtOutFileName", "mix.mp3");
        dialogs->boxes.clear();
        mainWindow.show();

        Click("btnExecute");

        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Error);
        EXPECT_EQ(dialogs->boxes[0].caption, "Zelvora");
        // The error text names the missing file, and no output file is left behind.
        EXPECT_NE(dialogs->boxes[0].text.find(files[static_cast<std::size_t>(c.broken)]), std::string::npos);
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_FALSE(progress.isVisible());
        EXPECT_FALSE(fs::exists(dir.file("mix.mp3")));
    }
}

TEST_F(JoinnerFrameTest, RefusedJoinsWriteNothing)
{
    // An empty list is refused before any name is checked.
    Click("btnExecute");
    EXPECT_EQ(dialogs->described(), std::vector<std::string>({ "info: 列表为空 | 请先添加要合并的文件" }));

    // A WAV named .mp3: a typed name ending in .mp3 can be a listed file.
    const std::string first = Tone("a.mp3", 0.5);
    Add({ first, Tone("b.wav", 0.5) });
    const std::string before = readBytes(first);
    // A listing taken before the three refused joins, to prove none of them creates a file.
    const std::vector<std::string> names = folderNames(dir.path().string());
    dialogs->boxes.clear();
    // Refused three ways: a name that is a listed file, a name with '|', and an empty name whose
    // save dialog, proposing a_b.mp3 in the source folder, returns the first file.
    SetText("edtOutFileName", "a.mp3");
    Click("btnExecute");
    SetText("edtOutFileName", "a|b.mp3");
    Click("btnExecute");
    SetText("edtOutFileName", "");
    dialogs->files = { first };
    Click("btnExecute");

    EXPECT_EQ(dialogs->described(),
        std::vector<std::string>({ "message: 输出文件不能是源文件本身，请另选输出文件。",
            "warning: 文件名无效 | 输出文件名不能包含如下字符：\r \\ / : * ? \" < > |",
            "save: in '" + dir.path().string() + "/' name 'a_b.mp3' ext mp3",
            "message: 输出文件不能是源文件本身，请另选输出文件。" }));
    EXPECT_EQ(readBytes(first), before);
    EXPECT_EQ(folderNames(dir.path().string()), names);
}

} // namespace
