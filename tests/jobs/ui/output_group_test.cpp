/*
 * Tests the output part of the cutter page: the folder choice, the output name, the bitrate and
 * the format menu. ResolveOutputPath turns these choices and a source file into the path to write,
 * asking through dialog boxes that a fake records and answers from queued replies and picked
 * files. The tests compare the path and the recorded boxes. Others cover default names, which
 * controls are enabled, the format each execute request carries, preferences across a restart, and
 * the bitrate hint.
 */
#include "jobs/ui/output_group.h"

#include "base/app_error.h"
#include "controls/balloon_hint.h"
#include "settings/preference_data_module.h"
#include "support/fake_dialogs.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace zvtest;
namespace fs = std::filesystem;

namespace {

// The cutter page's group.
TOutputGroupSetup CutterSetup()
{
    // The first string labels the source-folder radio, the second is the folder dialog's caption,
    // and the third is the execute button's text, as the tests below check.
    return { QStringLiteral("输出到源文件所在的目录"), "请选择剪切文件的存放目录。",
        QStringLiteral("开始剪切"), true, true, "Cutter" };
}

// Every recorded save dialog must carry this title and this filter.
constexpr const char* SaveTitle = "请指定输出文件的存放位置和文件名";
constexpr const char* SaveFilter = "Mp3 files (*.mp3)|*.mp3|iPhone 铃声 (*.m4r)|*.m4r";

// A source file in src/, an empty folder out/ and a link to src/ named link/.
class OutputGroupFrameTest : public ::testing::Test {
protected:
    // link/ is a folder link to src/, so a path through it names the same source file.
    OutputGroupFrameTest()
    {
        fs::create_directory(dir.path() / "src");
        fs::create_directory(dir.path() / "out");
        fs::create_directory_symlink(dir.path() / "src", dir.path() / "link");
        std::ofstream(source) << "audio";
    }

    // Looks up a named child of the group under test.
    template <typename T> T* Child(const char* name) { return zvtest::Child<T>(&group, name); }

    // "$" stands for the temporary folder.
    std::string Expand(const std::string& text) const
    {
        // Each pass replaces the first remaining "$"; for example "$/out" becomes the temporary
        // folder's path followed by "/out".
        std::string result = text;
        for (std::size_t at; (at = result.find('$')) != std::string::npos;)
            result.replace(at, 1, dir.path().string());
        return result;
    }

    void ChooseUserFolder(const std::string& folder)
    {
        // Choosing the user radio first enables the folder edit before its text is set.
        Child<QRadioButton>("radioOutToUserDefine")->click();
        Child<QLineEdit>("edtOutDir")->setText(QString::fromStdString(folder));
    }

    // The browse button is a tool button inside the folder edit, found as its child.
    QToolButton* BrowseButton() { return Child<QLineEdit>("edtOutDir")->findChild<QToolButton*>(); }

    TBalloonHint* Hint() { return Child<TBalloonHint>("Hint1"); }
    // Sends the event straight to the combo box, so Enter and Leave are tested without a mouse.
    void SendToBitrate(QEvent::Type type)
    {
        QEvent event(type);
        QCoreApplication::sendEvent(Child<QComboBox>("cbBitrate"), &event);
    }

    // Declared first, so the fake dialogs exist before the group is built and outlive it, since
    // members are destroyed in reverse order.
    ScopedFakeDialogs dialogs;
    TempDir dir;
    // Depends on dir, which is declared above it.
    std::string source = dir.file("src/song.mp3");
    TOutputGroup group { CutterSetup() };
};

TEST_F(OutputGroupFrameTest, ResolveOutputPathFollowsFolderNameAndFileChecks)
{
    // An existing out/exists.m4r makes the overwrite questions appear.
    std::ofstream(dir.file("out/exists.m4r")) << "old";
    struct Case {
        const char* what;
        const char* userFolder; // nullptr: next to the source
        const char* name;
        TOutputFormat format;
        // Answers to question boxes, taken in order.
        std::deque<bool> replies;
        // Paths the fake dialogs return in order; "" stands for a cancelled dialog.
        std::deque<std::string> files;
        // "" means no path results: the user gave up or was refused.
        const char* expected;
        // The description of every box shown, in order.
        std::vector<std::string> boxes;
    };
    // Names are trimmed; a blank name opens the save dialog in the chosen folder; a picked name
    // gets the format's extension before the overwrite check, so picking "$/out/exists" for M4r
    // asks about exists.m4r; a folder gone since is reported and the dialog opens with no folder;
    // the source reached through link/ is still refused.
    const Case cases[] = {
        { "next to the source", nullptr, " [铃]song.mp3 ", TOutputFormat::Mp3, {}, {}, "$/src/[铃]song.mp3",
            {} },
        { "empty name opens the dialog in the source's folder", nullptr, "  ", TOutputFormat::Mp3, {},
            { "/x/picked" }, "/x/picked.mp3", { "save: in '$/src/' name '' ext mp3" } },
        { "a name given in the dialog gets the format's extension too", nullptr, "", TOutputFormat::M4r, {},
            { "/x/picked.wav" }, "/x/picked.wav.m4r", { "save: in '$/src/' name '' ext m4r" } },
        { "so the overwrite question is about the file written", "$/out", "", TOutputFormat::M4r, { false },
            { "$/out/exists" }, "",
            { "save: in '$/out/' name '' ext m4r",
                "question: 目标文件已经存在 | 文件“exists.m4r”已经存在，是否覆盖？ | No" } },
        { "dialog cancelled", nullptr, "", TOutputFormat::M4r, {}, { "" }, "",
            { "save: in '$/src/' name '' ext m4r" } },
        { "user folder, empty name", "$/out", "", TOutputFormat::M4r, {}, { "$/out/exists.m4r" },
            "$/out/exists.m4r", { "save: in '$/out/' name '' ext m4r" } },
        { "no folder chosen: message, then the dialog with the typed name", "", " a.mp3 ", TOutputFormat::M4r,
            {}, { "/x/a.m4r" }, "/x/a.m4r",
            { "message: 请指定输出文件的存放目录", "save: in '' name 'a.m4r' ext m4r" } },
        // The typed name and its format's extension.
        { "m4r replaces the proposed .mp3", "$/out/", "a.mp3", TOutputFormat::M4r, {}, {}, "$/out/a.m4r",
            {} },
        { "m4r adds a missing extension", "$/out", "a", TOutputFormat::M4r, {}, {}, "$/out/a.m4r", {} },
        { "m4r keeps its own", "$/out", "a.M4R", TOutputFormat::M4r, {}, {}, "$/out/a.M4R", {} },
        { "m4r after another audio extension", "$/out", "a.wav", TOutputFormat::M4r, {}, {},
            "$/out/a.wav.m4r", {} },
        { "mp3 adds a missing extension", "$/out", "myring", TOutputFormat::Mp3, {}, {}, "$/out/myring.mp3",
            {} },
        { "mp3 keeps its own", "$/out", "a.Mp3", TOutputFormat::Mp3, {}, {}, "$/out/a.Mp3", {} },
        { "mp3 after another audio extension", "$/out", "a.wav", TOutputFormat::Mp3, {}, {},
            "$/out/a.wav.mp3", {} },
        { "mp3 after a dot in the name", "$/out", "v1.2", TOutputFormat::Mp3, {}, {}, "$/out/v1.2.mp3", {} },
        { "invalid name", "$/out", "what?.mp3", TOutputFormat::Mp3, {}, {}, "",
            { "warning: 文件名无效 | 输出文件名不能包含如下字符：\r \\ / : * ? \" < > |" } },
        { "existing file, Yes", "$/out", "exists.mp3", TOutputFormat::M4r, { true }, {}, "$/out/exists.m4r",
            { "question: 目标文件已经存在 | 文件“exists.m4r”已经存在，是否覆盖？ | No" } },
        { "existing file, No", "$/out", "exists.m4r", TOutputFormat::M4r, { false }, {}, "",
            { "question: 目标文件已经存在 | 文件“exists.m4r”已经存在，是否覆盖？ | No" } },
        { "the source itself", nullptr, "song.mp3", TOutputFormat::Mp3, {}, {}, "",
            { "message: 输出文件不能是源文件本身，请另选输出文件。" } },
        { "the source picked in the dialog", nullptr, "", TOutputFormat::Mp3, {}, { "$/link/song.mp3" }, "",
            { "save: in '$/src/' name '' ext mp3", "message: 输出文件不能是源文件本身，请另选输出文件。" } },
        { "a folder gone since, without a name", "$/gone", "", TOutputFormat::Mp3, {}, { "/x/y.mp3" },
            "/x/y.mp3",
            { "info: 目录不存在 | 目录不存在：$/gone，请重新选择输出目录。",
                "save: in '' name '' ext mp3" } },
        { "the source through a linked folder", "$/link", "song", TOutputFormat::Mp3, {}, {}, "",
            { "message: 输出文件不能是源文件本身，请另选输出文件。" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null folder picks the source-folder radio; an empty one picks the user radio with
        // nothing typed.
        if (c.userFolder)
            ChooseUserFolder(Expand(c.userFolder));
        else
            Child<QRadioButton>("radioOutAsSource")->click();
        Child<QLineEdit>("edtOutFileName")->setText(QString::fromStdString(c.name));
        // Each case starts with no boxes and only its own replies.
        dialogs->boxes.clear();
        dialogs->replies = c.replies;
        for (const std::string& file : c.files)
            dialogs->files.push_back(Expand(file));

        // Expected paths and boxes go through Expand too, so "$" works in them as well.
        EXPECT_EQ(group.ResolveOutputPath(c.format, { source }), Expand(c.expected));
        std::vector<std::string> boxes;
        for (const Box& box : dialogs->boxes) {
            boxes.push_back(Describe(box));
            // Every save box must carry the same title and filter, whatever the case.
            if (box.kind == BoxKind::SaveFile) {
                EXPECT_EQ(box.save.title, SaveTitle);
                EXPECT_EQ(box.save.filter, SaveFilter);
            }
        }
        std::vector<std::string> expectedBoxes;
        for (const std::string& box : c.boxes)
            expectedBoxes.push_back(Expand(box));
        EXPECT_EQ(boxes, expectedBoxes);
    }
}

// The recording lives in the program's hidden data folder: a cut of it goes
// to the music folder, which is made when missing.
TEST_F(OutputGroupFrameTest, ASourceInTheProgramsDataFolderIsCutIntoTheMusicFolder)
{
    // HOME and both XDG folders point into the temporary folder for this test, so the data folder
    // and the music folder resolve there.
    const ScopedEnv home("HOME", dir.file("home"));
    const ScopedEnv config("XDG_CONFIG_HOME", dir.file("home/.config"));
    const ScopedEnv data("XDG_DATA_HOME", dir.file("home/.local/share"));
    // sub/ shows that a file deeper inside the data folder counts too.
    fs::create_directories(dir.path() / "home/.local/share/qxzelvora/sub");
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("[铃]record.mp3"));
    for (const char* recording :
        { "home/.local/share/qxzelvora/record.mp3", "home/.local/share/qxzelvora/sub/a.mp3" }) {
        SCOPED_TRACE(recording);
        // In the default source-folder mode the output lands in HOME/Music under the typed name.
        EXPECT_EQ(group.ResolveOutputPath(TOutputFormat::Mp3, { dir.file(recording) }),
            dir.file("home/Music/[铃]record.mp3"));
        // Resolving the path creates the missing music folder.
        EXPECT_TRUE(fs::is_directory(dir.path() / "home/Music"));
    }
    // Beside it, or only named like it, is not inside it.
    fs::create_directories(dir.path() / "home/.local/share/qxzelvora2");
    // qxzelvora2 shares its name's beginning with the data folder yet stays an ordinary source
    // folder.
    EXPECT_EQ(group.ResolveOutputPath(TOutputFormat::Mp3, { dir.file("home/.local/share/qxzelvora2/a.mp3") }),
        dir.file("home/.local/share/qxzelvora2/[铃]record.mp3"));
    // None of these cases shows any box.
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(OutputGroupFrameTest, ResolveOutputPathRaisesWhenTheSourceGivesNoFolder)
{
    Child<QLineEdit>("edtOutFileName")->setText(QStringLiteral("a.mp3"));
    const auto raised = [this](const std::string& sourceFile) {
        try {
            group.ResolveOutputPath(TOutputFormat::Mp3, { sourceFile });
        } catch (const AppError& error) {
            return std::string(error.what());
        }
        return std::string("nothing raised");
    };
    // With the source-folder radio chosen by default, an empty source and a bare file name both
    // raise before any box.
    EXPECT_EQ(raised(""), "系统异常，源文件为空。");
    EXPECT_EQ(raised("song.wav"), "系统异常，无法解析目录名。请直接指定输出目录。");
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(OutputGroupFrameTest, BitrateAndDefaultName)
{
    // 128 is the default bitrate.
    EXPECT_EQ(group.SelectedBitrate(), 128);
    Child<QComboBox>("cbBitrate")->setCurrentText(QStringLiteral("320"));
    EXPECT_EQ(group.SelectedBitrate(), 320);

    // The last extension gives way to .mp3 in any case, behind the "[铃]" prefix; a path ending in
    // "/" or an empty one gives an empty name.
    const std::pair<const char*, const char*> names[] = {
        { "/music/song.wma", "[铃]song.mp3" },
        { "/music.d/铃声.live.WMA", "[铃]铃声.live.mp3" },
        { "/music/noext", "[铃]noext.mp3" },
        { "/music/", "" },
        { "", "" },
    };
    for (const auto& [path, name] : names) {
        // Setting another name first shows that an empty result replaces it rather than keeping
        // it.
        group.SetDefaultOutputName("/music/previous.mp3");
        group.SetDefaultOutputName(path);
        EXPECT_EQ(Child<QLineEdit>("edtOutFileName")->text().toStdString(), name) << path;
    }
}

// The name box shows the extension that will be written: a name ending in
// one format's extension follows the format chosen; other names stay as
// typed (the cut adds the format's extension to them).
TEST_F(OutputGroupFrameTest, TheNameShowsTheExtensionOfTheFormatChosen)
{
    auto* name = Child<QLineEdit>("edtOutFileName");
    struct Case {
        const char* typed; // none: the name after the source song.wma
        const char* format;
        const char* shown;
    };
    // Names ending in .mp3 or .m4r, in any case, switch to the chosen format's lowercase
    // extension; other names stay as typed.
    const Case cases[] = {
        { nullptr, "miM4r", "[铃]song.m4r" },
        { nullptr, "miMp3", "[铃]song.mp3" },
        { "ring.MP3", "miM4r", "ring.m4r" },
        { "ring.m4r", "miM4r", "ring.m4r" },
        { "ring.M4R", "miMp3", "ring.mp3" },
        { "a.wav", "miM4r", "a.wav" },
        { "ring", "miM4r", "ring" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.typed)
            name->setText(QString::fromUtf8(c.typed));
        else
            group.SetDefaultOutputName("/music/song.wma");
        // Choosing a format from the menu rewrites a name that ends in a format's extension.
        Child<QAction>(c.format)->trigger();
        EXPECT_EQ(name->text().toStdString(), c.shown);
    }
    // The last case left M4r chosen, so a new default name takes .m4r.
    group.SetDefaultOutputName("/music/other.wma");
    EXPECT_EQ(name->text().toStdString(), "[铃]other.m4r") << "named after the source in the chosen format";
}

TEST_F(OutputGroupFrameTest, FolderEditFollowsTheRadiosAndTheSource)
{
    const char* controls[]
        = { "btnExecute", "radioOutAsSource", "radioOutToUserDefine", "edtOutFileName", "cbBitrate" };
    auto* outDir = Child<QLineEdit>("edtOutDir");

    // Disabling turns off every control; the folder edit stays off after enabling while the
    // source-folder radio is chosen.
    group.EnableForSource(false);
    for (const char* name : controls)
        EXPECT_FALSE(Child<QWidget>(name)->isEnabled()) << name;
    EXPECT_FALSE(outDir->isEnabled());

    group.EnableForSource(true);
    for (const char* name : controls)
        EXPECT_TRUE(Child<QWidget>(name)->isEnabled()) << name;
    EXPECT_FALSE(outDir->isEnabled());

    QTest::mouseClick(Child<QRadioButton>("radioOutToUserDefine"), Qt::LeftButton);
    EXPECT_TRUE(outDir->isEnabled());
    // The fake folder dialog will return "$/out".
    dialogs->files = { Expand("$/out") };
    QTest::mouseClick(BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>({ "" }));
    // The caption comes from the setup's second string.
    EXPECT_EQ(dialogs->boxes.at(0).caption, "请选择剪切文件的存放目录。");
    EXPECT_EQ(outDir->text().toStdString(), Expand("$/out"));

    // Disabling also turns off the browse button; enabling again restores the folder edit while
    // the user radio is on.
    group.EnableForSource(false);
    EXPECT_FALSE(BrowseButton()->isEnabled());
    group.EnableForSource(true);
    EXPECT_TRUE(outDir->isEnabled());

    QTest::mouseClick(Child<QRadioButton>("radioOutAsSource"), Qt::LeftButton);
    EXPECT_FALSE(outDir->isEnabled());
    EXPECT_FALSE(BrowseButton()->isEnabled());
}

TEST_F(OutputGroupFrameTest, ExecuteAndFormatMenuAskForTheirFormat)
{
    // Records each executeRequested with the format it carries.
    QSignalSpy requests(&group, &TOutputGroup::executeRequested);
    auto* execute = Child<QToolButton>("btnExecute");
    EXPECT_EQ(execute->text(), QStringLiteral("开始剪切"));
    EXPECT_EQ(execute->menu(), Child<QMenu>("pMenuOutputFormat"));
    const auto click
        = [&] { QTest::mouseClick(execute, Qt::LeftButton, {}, QPoint(10, execute->height() / 2)); };
    click();
    Child<QAction>("miMp3")->trigger();
    Child<QAction>("miM4r")->trigger();
    // A click cuts to the format last chosen from the menu, which shows it checked.
    click();
    EXPECT_TRUE(Child<QAction>("miM4r")->isChecked());
    EXPECT_FALSE(Child<QAction>("miMp3")->isChecked());
    Child<QAction>("miMp3")->trigger();
    click();
    std::vector<TOutputFormat> formats;
    for (const QList<QVariant>& request : requests)
        formats.push_back(request.at(0).value<TOutputFormat>());
    using F = TOutputFormat;
    // Six requests: the first click takes the default Mp3, each menu choice requests at once, and
    // each later click repeats the last choice.
    EXPECT_EQ(formats, std::vector<F>({ F::Mp3, F::Mp3, F::M4r, F::M4r, F::Mp3, F::Mp3 }));
}

TEST_F(OutputGroupFrameTest, FolderChoiceFormatAndBitrateSurviveARestart)
{
    // The config folder does not exist yet.
    const std::string ini = dir.file("config/qxzelvora.ini");
    const std::string folder = Expand("$/我的 铃声 [1]");
    {
        TPreferenceDataModule preferences(ini);
        group.LoadPreferences(preferences);
        EXPECT_TRUE(Child<QRadioButton>("radioOutAsSource")->isChecked()) << "the defaults without a file";
        ChooseUserFolder(folder);
        Child<QAction>("miM4r")->trigger();
        Child<QComboBox>("cbBitrate")->setCurrentText(QStringLiteral("320"));
        group.SavePreferences(preferences);
    }
    // A second module reads the same file after the first is gone.
    TPreferenceDataModule preferences(ini);
    TOutputGroup again { CutterSetup() };
    // Enabled before loading, so the loaded radio alone decides whether the folder edit is on.
    again.EnableForSource(true);
    again.LoadPreferences(preferences);
    EXPECT_TRUE(zvtest::Child<QRadioButton>(&again, "radioOutToUserDefine")->isChecked());
    auto* outDir = zvtest::Child<QLineEdit>(&again, "edtOutDir");
    EXPECT_EQ(outDir->text().toStdString(), folder);
    EXPECT_TRUE(outDir->isEnabled());
    EXPECT_TRUE(zvtest::Child<QAction>(&again, "miM4r")->isChecked());
    EXPECT_EQ(zvtest::Child<QComboBox>(&again, "cbBitrate")->currentText(), "320");
    QSignalSpy requests(&again, &TOutputGroup::executeRequested);
    // A plain click asks for the loaded format, M4r.
    zvtest::Child<QToolButton>(&again, "btnExecute")->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].at(0).value<TOutputFormat>(), TOutputFormat::M4r);

    // Back to the source's folder: the folder stays for the next choice.
    zvtest::Child<QRadioButton>(&again, "radioOutAsSource")->click();
    // Saving with the source-folder radio keeps the folder text for the next load.
    again.SavePreferences(preferences);
    TOutputGroup third { CutterSetup() };
    third.LoadPreferences(preferences);
    EXPECT_TRUE(zvtest::Child<QRadioButton>(&third, "radioOutAsSource")->isChecked());
    EXPECT_EQ(zvtest::Child<QLineEdit>(&third, "edtOutDir")->text().toStdString(), folder);
}

TEST_F(OutputGroupFrameTest, BitrateHintShowsOnEnterUntilLeaveOrTimeout)
{
    // Entering the bitrate box shows the hint with its header and text; leaving hides it.
    SendToBitrate(QEvent::Enter);
    ASSERT_TRUE(Hint()->isVisible());
    EXPECT_EQ(Hint()->Header(), QStringLiteral("比特率"));
    EXPECT_EQ(
        Hint()->Text(), QStringLiteral("数值越大音质越好，生成的文件也越大；\n\n反之则音质较差，文件较小。"));
    SendToBitrate(QEvent::Leave);
    EXPECT_FALSE(Hint()->isVisible());

    SendToBitrate(QEvent::Enter);
    // The hide timer runs for 8 s; a timer event sent to it stands in for its timeout.
    auto* timer = Hint()->findChild<QTimer*>(QStringLiteral("timerHide"));
    ASSERT_TRUE(timer && timer->isActive());
    EXPECT_EQ(timer->interval(), 8000);
    QTimerEvent timeout(timer->timerId());
    QCoreApplication::sendEvent(timer, &timeout);
    EXPECT_FALSE(Hint()->isVisible());

    auto* bitrate = Child<QComboBox>("cbBitrate");
    // Shown so the popup can open; while the list is open, entering shows no hint.
    group.show();
    bitrate->showPopup();
    ASSERT_TRUE(bitrate->view()->isVisible());
    SendToBitrate(QEvent::Enter);
    EXPECT_FALSE(Hint()->isVisible());
    bitrate->hidePopup();
}

} // namespace
