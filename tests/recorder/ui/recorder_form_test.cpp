/*
 * Tests the recorder window through its named child controls, first with a FakeInput source model
 * and then against a private PulseAudio server. FormDriver finds the controls by object name and
 * acts as a user would, while ScopedFakeDialogs records each message box, file dialog and its
 * answers. Every fixture points XDG_DATA_HOME, and on the server XDG_CONFIG_HOME, at temporary
 * folders, so the record path and the stored latency never touch the real ones. Server tests start
 * the engine on the server in SetUp and restart it on the default driver in TearDown, so tests
 * that follow find it as it was.
 */
#include "recorder/ui/recorder_form.h"

#include "app/main_form.h"
#include "app/widget_post.h"
#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/data_folder.h"
#include "base/stream_guard.h"
#include "base/time_text.h"
#include "cutter/cutter.h"
#include "cutter/ui/cutter_frame.h"
#include "engine/engine.h"
#include "jobs/player.h"
#include "jobs/ui/cutter_progress_form.h"
#include "settings/preference_data_module.h"

#include "base/audio_formats.h"
#include "support/command.h"
#include "support/disk_capture.h"
#include "support/fake_dialogs.h"
#include "support/file_checks.h"
#include "support/language_scope.h"
#include "support/opened_urls.h"
#include "support/pulse_server_test.h"
#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zvtest;
using State = TRecorderForm::TRecordState;

namespace {

// Sample rate the engine is started at on the server, and the rate of every generated tone and
// frequency analysis.
constexpr int Rate = 44100;

// The seconds of a time text "mm:ss".
int SecondsShown(const QString& text)
{
    // Reads exactly two minute digits, then two second digits after the colon: "02:05" gives 2 *
    // 60 + 5 = 125.
    return text.left(2).toInt() * 60 + text.mid(3, 2).toInt();
}

// The form's controls by name, and the user's actions on them.
class FormDriver {
public:
    // Keeps a reference only, so the form must outlive the driver.
    explicit FormDriver(TRecorderForm& form)
        : m_form(form)
    {
    }

    template <typename T> T* Child(const char* name) const { return zvtest::Child<T>(&m_form, name); }
    void Click(const char* button) const
    {
        // QTest clicks at the button's centre, so the click goes through the same signal path as a
        // user's.
        QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton);
    }
    // Sends the timer's own QTimerEvent so its timeout runs now, without waiting out the interval.
    // The assert first checks that the timer runs, since a stopped timer has no valid id; as this
    // function returns void, a failed assert only leaves Tick and the test goes on.
    void Tick(const char* timer, int times = 1) const
    {
        QTimer* t = Child<QTimer>(timer);
        ASSERT_TRUE(t->isActive()) << timer;
        for (int i = 0; i < times; ++i) {
            QTimerEvent event(t->timerId());
            QCoreApplication::sendEvent(t, &event);
        }
    }
    QString Text(const char* name) const { return Child<QLabel>(name)->text(); }
    QString Caption(const char* button) const { return Child<QAbstractButton>(button)->text(); }
    bool Enabled(const char* name) const { return Child<QWidget>(name)->isEnabled(); }
    // The WindowText role of the time label's palette is the colour the tests compare against red
    // while recording and black after.
    QColor TimeColour() const { return Child<QLabel>("lbTime")->palette().color(QPalette::WindowText); }
    // Selects the first source whose name starts with prefix.
    void ChooseSource(const QString& prefix) const
    {
        QComboBox* sources = Child<QComboBox>("cbInput");
        for (int i = 0; i < sources->count(); ++i) {
            // Matches by prefix because server sources carry longer descriptions than the names
            // the tests give.
            if (sources->itemText(i).startsWith(prefix)) {
                sources->setCurrentIndex(i);
                return;
            }
        }
        // A non-fatal failure that leaves the current selection as it was.
        ADD_FAILURE() << "no source " << prefix.toStdString();
    }
    // Waits until the level meter shows sound: the capture has delivered.
    double WaitForSound() const
    {
        QLabel* level = Child<QLabel>("lbLevel");
        // Waits up to 30 s; a silent meter shows "-∞", which has no " dB" suffix, so only a real
        // level ends the wait.
        const bool heard = QTest::qWaitFor(
            [&] { return level->text().endsWith(QStringLiteral(" dB")) && level->text() != "-∞"; }, 30000);
        EXPECT_TRUE(heard) << "the meter shows " << level->text().toStdString();
        // Gives 0.0 after a failed wait, so a caller still has a number to work with.
        return heard ? MeterDb() : 0.0;
    }

    // Removes the three characters " dB" and parses what is left: "-12.5 dB" gives -12.5.
    double MeterDb() const { return Child<QLabel>("lbLevel")->text().chopped(3).toDouble(); }

private:
    TRecorderForm& m_form;
};

// A model of sources that needs no sound server, for what a real one cannot
// be made to do.
class FakeInput : public TRecordInput {
public:
    // When false, Init reports failure, which Prepare turns into the device error box.
    bool Initialises = true;
    // Stereo MIX carries 7, the one value IsMixInput accepts, so it is the mix source the window
    // selects by default.
    TInputInfoArray Sources { { "Line", 3, false }, { "Mic", 5, true }, { "Stereo MIX", 7, true },
        { "Headset", 8, true } };
    std::string SelectError; // thrown by SelectInput when not empty

    bool Init() override { return Initialises; }
    TInputInfoArray GetInputs() override { return Sources; }
    void SelectInput(int, float) override
    {
        // An empty SelectError lets every selection succeed; otherwise SelectInput throws an
        // AppError with code 6.
        if (!SelectError.empty())
            throw AppError(SelectError, 6);
    }
    void SetVolume(int, float) override { }
    bool IsMixInput(int Index) override { return Index == 7; }
    float CaptureVolume() const override { return 1.0f; }
};

class RecorderFormTest : public ::testing::Test {
protected:
    // The form takes ownership of the input model.
    std::unique_ptr<TRecorderForm> Form(std::unique_ptr<FakeInput> input)
    {
        return std::make_unique<TRecorderForm>(WidgetPost(), nullptr, std::move(input));
    }

    // Each message box and file dialog ends up in dialogs->boxes, with any queued answers read
    // from dialogs->files.
    ScopedFakeDialogs dialogs;
    TempDir data;
    // Moves the data home, so the record path lands under data.
    ScopedEnv dataHome { "XDG_DATA_HOME", data.path().string() };
};

TEST_F(RecorderFormTest, PrepareFailsWithTheReasonWhenNothingCanBeRecorded)
{
    struct Case {
        const char* name;
        bool initialises;
        TInputInfoArray sources;
        std::string text;
    };
    const std::vector<Case> cases {
        { "no device", false, { { "Mic", 0, true } },
            "录音设备初始化失败，您可能没有安装声卡或没有启用任何录音设备。\n(错误代码: " },
        { "no source", true, {}, "找不到录音设备，无法进行录音！" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so each case counts only its own box.
        dialogs->boxes.clear();
        auto input = std::make_unique<FakeInput>();
        input->Initialises = c.initialises;
        input->Sources = c.sources;
        EXPECT_FALSE(Form(std::move(input))->Prepare());
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Error);
        EXPECT_EQ(dialogs->boxes[0].caption, "错误");
        // Compared as a prefix because the device message goes on to an error code.
        EXPECT_TRUE(dialogs->boxes[0].text.starts_with(c.text)) << dialogs->boxes[0].text;
    }
}

// A few of the window's texts, in the language chosen before it was built.
TEST_F(RecorderFormTest, TextsReadInTheProgramsLanguage)
{
    struct Case {
        TLanguage language;
        // One text per checked control, in the order the assertions below read them.
        std::vector<QString> texts; // title, btnRecord, btnCut, cbAccomp, btnCalibrate
    };
    for (const Case& c :
        { Case { TLanguage::Chinese, { "录音", "录音", "剪切", "启用背景音乐(伴奏、卡拉OK)：", "校准" } },
            Case { TLanguage::English,
                { "Record", "Record", "Cut", "Backing track (karaoke):", "Calibrate" } } }) {
        SCOPED_TRACE(c.language == TLanguage::Chinese ? "Chinese" : "English");
        // Set before the form is built, because its texts are taken at construction.
        const LanguageScope language(c.language);
        const std::unique_ptr<TRecorderForm> form = Form(std::make_unique<FakeInput>());
        EXPECT_EQ(form->windowTitle(), c.texts[0]);
        EXPECT_EQ(zvtest::Child<QPushButton>(form.get(), "btnRecord")->text(), c.texts[1]);
        EXPECT_EQ(zvtest::Child<QPushButton>(form.get(), "btnCut")->text(), c.texts[2]);
        EXPECT_EQ(zvtest::Child<QCheckBox>(form.get(), "cbAccomp")->text(), c.texts[3]);
        EXPECT_EQ(zvtest::Child<QPushButton>(form.get(), "btnCalibrate")->text(), c.texts[4]);
    }
}

TEST_F(RecorderFormTest, PreparedWindowListsTheSourcesAndWaitsIdle)
{
    const auto form = Form(std::make_unique<FakeInput>());
    const FormDriver ui(*form);
    ASSERT_TRUE(form->Prepare());
    EXPECT_TRUE(dialogs->boxes.empty());
    EXPECT_EQ(form->windowTitle(), "录音");
    EXPECT_EQ(form->size(), QSize(396, 289));
    // Prepare also creates the record folder, which the next line checks.
    EXPECT_EQ(form->GetRecordPath(), data.file("qxzelvora/record.mp3"));
    EXPECT_TRUE(std::filesystem::is_directory(data.file("qxzelvora")));

    QComboBox* sources = ui.Child<QComboBox>("cbInput");
    ASSERT_EQ(sources->count(), 4);
    EXPECT_EQ(sources->itemText(0), "Line");
    // Of all the sources, the window picks the one IsMixInput marks.
    EXPECT_EQ(sources->currentText(), "Stereo MIX") << "the mix source, though a switched-on one follows";
    EXPECT_EQ(ui.Text("lbLatency"), "延迟 未知") << "sources no server times, and no calibration";

    EXPECT_EQ(form->State(), State::Idle);
    EXPECT_EQ(ui.Text("lbTime"), "00:00");
    EXPECT_EQ(ui.Caption("btnRecord"), "录音");
    EXPECT_TRUE(ui.Enabled("btnRecord"));
    EXPECT_EQ(ui.Caption("btnPlay"), "试听");
    EXPECT_FALSE(ui.Enabled("btnPlay"));
    EXPECT_FALSE(ui.Enabled("btnCut"));
    EXPECT_EQ(ui.Child<QSpinBox>("edtVolume")->value(), 40);
    EXPECT_EQ(ui.Child<QSpinBox>("edtAccompVolume")->value(), 100);

    // The backing track's controls follow its check box alone.
    EXPECT_FALSE(ui.Child<QCheckBox>("cbAccomp")->isChecked());
    EXPECT_FALSE(ui.Enabled("edtAccomp"));
    EXPECT_FALSE(ui.Enabled("edtAccompVolume"));
    // Clicking the check box alone enables the path and volume controls, before any file is
    // chosen.
    ui.Click("cbAccomp");
    EXPECT_TRUE(ui.Enabled("edtAccomp"));
    EXPECT_TRUE(ui.Enabled("edtAccompVolume"));
    // The answer the next file dialog receives.
    dialogs->files = { "/music/伴奏.mp3" };
    // The line edit's first action opens the file dialog, whose caption and filter are stored like
    // a box's.
    ui.Child<QLineEdit>("edtAccomp")->actions().first()->trigger();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].caption, "选择背景音乐(伴奏)");
    EXPECT_EQ(dialogs->boxes[0].text, OpenDialogFilter());
    EXPECT_EQ(ui.Child<QLineEdit>("edtAccomp")->text(), "/music/伴奏.mp3");
}

TEST_F(RecorderFormTest, TheSourceTheVolumesAndTheBackingTrackSurviveARestart)
{
    const std::string ini = data.file("config/qxzelvora.ini");
    // Spaces, Chinese text and quotes in the path check that the saved value reads back unchanged.
    const std::string backing = "/music/我的 伴奏 \"1\".mp3";
    {
        // The inner scope destroys both preferences and form before the same ini is read back.
        TPreferenceDataModule preferences(ini);
        const auto form = Form(std::make_unique<FakeInput>());
        const FormDriver ui(*form);
        ASSERT_TRUE(form->Prepare());
        form->LoadPreferences(preferences);
        EXPECT_EQ(ui.Child<QComboBox>("cbInput")->currentText(), "Stereo MIX")
            << "the defaults without a file";
        ui.ChooseSource(QStringLiteral("Mic"));
        ui.Child<QSpinBox>("edtVolume")->setValue(70);
        ui.Click("cbAccomp");
        ui.Child<QLineEdit>("edtAccomp")->setText(QString::fromStdString(backing));
        ui.Child<QSpinBox>("edtAccompVolume")->setValue(30);
        form->SavePreferences(preferences);
    }
    TPreferenceDataModule preferences(ini);
    const auto form = Form(std::make_unique<FakeInput>());
    const FormDriver ui(*form);
    ASSERT_TRUE(form->Prepare());
    form->LoadPreferences(preferences);
    EXPECT_EQ(ui.Child<QComboBox>("cbInput")->currentText(), "Mic");
    EXPECT_EQ(ui.Child<QSpinBox>("edtVolume")->value(), 70);
    EXPECT_TRUE(ui.Child<QCheckBox>("cbAccomp")->isChecked());
    EXPECT_TRUE(ui.Enabled("edtAccomp"));
    EXPECT_TRUE(ui.Enabled("edtAccompVolume"));
    EXPECT_EQ(ui.Child<QLineEdit>("edtAccomp")->text().toStdString(), backing);
    EXPECT_EQ(ui.Child<QSpinBox>("edtAccompVolume")->value(), 30);
    EXPECT_EQ(ui.Child<QLabel>("lbAccompVolume")->buddy(), ui.Child<QSpinBox>("edtAccompVolume"));

    // A source no longer listed leaves the usual choice.
    auto fewer = std::make_unique<FakeInput>();
    // Removes "Mic", the saved source, so loading must fall back to the mix source without showing
    // a box.
    fewer->Sources.erase(fewer->Sources.begin() + 1);
    const auto third = Form(std::move(fewer));
    ASSERT_TRUE(third->Prepare());
    third->LoadPreferences(preferences);
    EXPECT_EQ(FormDriver(*third).Child<QComboBox>("cbInput")->currentText(), "Stereo MIX");
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(RecorderFormTest, DeviceThatCannotBeInitialisedIsReportedAndNothingStarts)
{
    auto input = std::make_unique<FakeInput>();
    // The text SelectInput throws, which the box is expected to show as it stands.
    input->SelectError = "设备初始化失败！(错误代码：6)";
    const auto form = Form(std::move(input));
    const FormDriver ui(*form);
    ASSERT_TRUE(form->Prepare());
    ui.Click("btnRecord");
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].caption, "Zelvora");
    EXPECT_EQ(dialogs->boxes[0].text, "设备初始化失败！(错误代码：6)");
    EXPECT_EQ(form->State(), State::Idle);
    EXPECT_EQ(ui.Caption("btnRecord"), "录音");
    EXPECT_FALSE(ui.Child<QTimer>("TimerRecord")->isActive());
    // A failed start never creates the record file.
    EXPECT_FALSE(std::filesystem::exists(form->GetRecordPath()));
}

TEST_F(RecorderFormTest, HelpLinkOpensTheShippedPageInTheProgramsLanguage)
{
    for (const auto& [language, file] : { std::pair { TLanguage::Chinese, "help/recording.html" },
             std::pair { TLanguage::English, "help/recording.en.html" } }) {
        SCOPED_TRACE(file);
        LanguageScope scope(language);
        OpenedUrls opened;
        // Routes file URLs to opened's "open" slot, so a click records the URL instead of
        // launching a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        const auto form = Form(std::make_unique<FakeInput>());
        QTest::mouseClick(FormDriver(*form).Child<QLabel>("lbFAQ"), Qt::LeftButton);
        // The handler is removed before the checks, so a failed expectation cannot leave it in
        // place for later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        const std::string page = DataFolder() + file;
        EXPECT_EQ(opened.urls, QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString(page)) });
        EXPECT_TRUE(std::filesystem::is_regular_file(page)) << "the build ships the page";
        EXPECT_TRUE(dialogs->boxes.empty());
    }
}

// Nothing opens a page on a machine without a desktop's opener: the user is
// told where the page is instead.
TEST_F(RecorderFormTest, AHelpLinkThatCannotOpenSaysWhereThePageIs)
{
    // With an empty PATH the desktop opener cannot be found, so opening the page fails.
    const ScopedEnv path("PATH", "");
    const auto form = Form(std::make_unique<FakeInput>());
    QTest::mouseClick(FormDriver(*form).Child<QLabel>("lbFAQ"), Qt::LeftButton);
    EXPECT_EQ(dialogs->texts(),
        std::vector<std::string> {
            "无法打开录音帮助页面。请在浏览器中打开：" + DataFolder() + "help/recording.html" });
}

// The window against a private sound server (a null sink, whose monitor is
// the mix source, and a 440 Hz sine source as the microphone), with the
// engine on the server as the program opens it. The server hands its sound
// over in bursts of up to 2 s, so a recording is stopped only once the meter
// has shown sound.
class RecorderFormServerTest : public PulseServerTest {
public:
    // Two plain sources that hear the null sink: FakeMicGone is taken away
    // by the test that needs a source to stop.
    static void SetUpTestSuite()
    {
        // Runs once for the whole suite, so every test here shares one server and its sources.
        StartServer([](PulseServer& server) {
            server.addDirectMicrophone();
            server.addDirectMicrophone("FakeMicGone");
        });
    }

protected:
    void SetUp() override
    {
        // No test can run without the server; StartError gives the reason.
        ASSERT_TRUE(Server()) << StartError();
        zv::engine::shutdown();
        // Set only after the engine is shut down, so the next init opens the server through SDL's
        // pulseaudio driver.
        m_driver.emplace("SDL_AUDIODRIVER", "pulseaudio");
        ASSERT_TRUE(zv::engine::init(zv::engine::DefaultDevice, Rate)) << "the server's null sink";
    }
    void TearDown() override
    {
        // Shuts down, restores the audio driver variable, then starts again, leaving later suites
        // an engine on the default device. The result of that init is not checked.
        zv::engine::shutdown();
        m_driver.reset();
        zv::engine::init(zv::engine::DefaultDevice, Rate);
    }

    // A prepared window on the sine source.
    std::unique_ptr<TRecorderForm> SineForm()
    {
        auto form = std::make_unique<TRecorderForm>(WidgetPost());
        // EXPECT rather than ASSERT, because a fatal assertion cannot sit in a function that
        // returns a value.
        EXPECT_TRUE(form->Prepare());
        FormDriver(*form).ChooseSource(QStringLiteral("Sine source"));
        return form;
    }
    // A prepared window on the source named name.
    std::unique_ptr<TRecorderForm> FormOn(const QString& name)
    {
        auto form = std::make_unique<TRecorderForm>(WidgetPost());
        EXPECT_TRUE(form->Prepare());
        FormDriver(*form).ChooseSource(name);
        return form;
    }
    // Records about a second of sound, as a user would, and stops.
    static void RecordASecond(TRecorderForm& form)
    {
        const FormDriver ui(form);
        ui.Click("btnRecord");
        // Stopping only after the meter has shown sound avoids taking nothing from the server's
        // bursts.
        ui.WaitForSound();
        QTest::qWait(1000);
        ui.Click("btnRecord");
        ASSERT_EQ(form.State(), State::Recorded);
    }

    ScopedFakeDialogs dialogs;
    TempDir data;
    ScopedEnv dataHome { "XDG_DATA_HOME", data.path().string() };
    TempDir config;
    // The latency calibration stores its file under this folder.
    ScopedEnv configHome { "XDG_CONFIG_HOME", config.path().string() };
    // Optional so that SetUp sets the driver after its checks, and TearDown clears it before
    // restarting the engine.
    std::optional<ScopedEnv> m_driver;
};

TEST_F(RecorderFormServerTest, RecordingGoesThroughTheStatesAndLeavesAPlayableFile)
{
    const auto form = SineForm();
    const FormDriver ui(*form);
    ui.Click("btnRecord");
    // The dialogs' texts are printed so a failed start shows its reason.
    ASSERT_EQ(form->State(), State::Recording) << ::testing::PrintToString(dialogs->texts());
    EXPECT_EQ(ui.Caption("btnRecord"), "停止");
    EXPECT_FALSE(ui.Enabled("btnPlay"));
    EXPECT_FALSE(ui.Enabled("btnCut"));
    EXPECT_FALSE(ui.Enabled("cbInput"));
    EXPECT_FALSE(ui.Enabled("cbAccomp"));
    EXPECT_TRUE(ui.Enabled("edtVolume"));
    EXPECT_EQ(ui.Text("lbTime"), "00:00");
    EXPECT_EQ(ui.TimeColour(), QColor(Qt::red));
    // The meter refreshes every 50 ms while recording.
    EXPECT_EQ(ui.Child<QTimer>("TimerMeter")->interval(), 50);
    double meterDb = ui.WaitForSound();

    // A window too busy to tick still shows what was captured: counting
    // ticks, it would show one second here.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    ui.Tick("TimerRecord");
    EXPECT_GE(SecondsShown(ui.Text("lbTime")), 2) << ui.Text("lbTime").toStdString();
    EXPECT_EQ(ui.TimeColour(), QColor(Qt::red));
    // The loudest the meter shows while a block arrives: the sine source sends
    // two seconds at a time, and the take's first block may be the last few
    // samples of one sent before the start.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
         std::chrono::steady_clock::now() < until;) {
        QTest::qWait(50);
        if (ui.Text("lbLevel").endsWith(QStringLiteral(" dB")))
            meterDb = std::max(meterDb, ui.MeterDb());
    }

    ui.Click("btnRecord");
    ASSERT_EQ(form->State(), State::Recorded) << ::testing::PrintToString(dialogs->texts());
    const Signal got = decodeWithEngine(form->GetRecordPath());
    // The expected text uses the decoded length cut down to whole seconds: 3.7 s gives "00:03".
    const QString length = QString::fromStdString(SecondsToTimeText(static_cast<int>(got.seconds())));
    EXPECT_EQ(ui.Text("lbTime"), length) << "the recorded length in whole seconds";
    EXPECT_EQ(ui.TimeColour(), QColor(Qt::black));
    EXPECT_EQ(ui.Caption("btnRecord"), "录音");
    EXPECT_TRUE(ui.Enabled("btnPlay"));
    EXPECT_TRUE(ui.Enabled("btnCut"));
    EXPECT_TRUE(ui.Enabled("cbInput"));
    // An empty meter text marks the resting state, as opposed to "-∞" while recording.
    EXPECT_EQ(ui.Text("lbLevel"), "") << "the meter rests between recordings";
    EXPECT_TRUE(dialogs->boxes.empty()) << ::testing::PrintToString(dialogs->texts());

    ASSERT_GT(got.seconds(), 0.5);
    // Drops 0.1 s at each end, then finds the strongest frequency between 220 and 880 Hz.
    EXPECT_NEAR(dominantHz(got.mono(0.1, got.seconds() - 0.1), Rate, 220, 880), 440.0, 1.0);
    float peak = 0;
    for (float sample : got.mono(0.1, got.seconds() - 0.1))
        peak = std::max(peak, std::fabs(sample));
    // Converts peak to decibels for comparison with the meter: a peak of 0.5 gives about -6.0 dB.
    EXPECT_NEAR(meterDb, 20 * std::log10(peak), 1.5) << "the meter shows the level recorded";

    ui.Click("btnPlay");
    ASSERT_EQ(form->State(), State::Listening);
    EXPECT_EQ(ui.Caption("btnPlay"), "停止");
    EXPECT_FALSE(ui.Enabled("btnRecord"));
    EXPECT_FALSE(ui.Enabled("btnCut"));
    EXPECT_FALSE(ui.Enabled("edtVolume"));
    EXPECT_EQ(ui.Text("lbTime"), "00:00 / " + length);
    // One forced tick moves playback time on by one second.
    ui.Tick("TimerPlay");
    EXPECT_EQ(ui.Text("lbTime"), "00:01 / " + length);
    // Playback reaching the end of the file must bring the state back to Recorded and stop
    // TimerPlay without a click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->State() == State::Recorded; }, 15000))
        << "the end of the file ends listening";
    EXPECT_EQ(ui.Text("lbTime"), length);
    EXPECT_EQ(ui.Caption("btnPlay"), "试听");
    EXPECT_FALSE(ui.Child<QTimer>("TimerPlay")->isActive());

    ui.Click("btnPlay");
    ASSERT_EQ(form->State(), State::Listening);
    ui.Click("btnPlay");
    EXPECT_EQ(form->State(), State::Recorded) << "stopped by the user";
}

TEST_F(RecorderFormServerTest, FailedStartsTellWhyAndLeaveTheWindowAsItWas)
{
    // An empty folder as PATH hides lame from the window.
    TempDir emptyPath;
    const std::string missing = data.file("missing.wav");
    const std::string notAudio = data.file("notes.wav");
    writeBytes(notAudio, "not audio");
    struct Case {
        const char* name;
        bool withoutLame;
        std::optional<std::string> backing;
        std::string caption;
        std::string text;
    };
    // An empty path counts as a missing track; the unreadable case is a prefix so any later detail
    // is allowed.
    const std::vector<Case> cases {
        { "encoder missing", true, {}, "错误", "无法开始录音\n找不到lame\n(错误代码: 107)" },
        { "backing track not chosen", false, "", "伴奏", "伴奏文件不存在，无法启用伴奏。" },
        { "backing track missing", false, missing, "伴奏", "伴奏文件不存在，无法启用伴奏。" },
        { "backing track unreadable", false, notAudio, "伴奏", "打开伴奏文件失败，无法启用伴奏。\r\r" },
    };
    // One window serves all cases, so each case also checks that a failed start leaves it ready
    // for the next.
    const auto form = SineForm();
    const FormDriver ui(*form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->boxes.clear();
        std::optional<ScopedEnv> path;
        if (c.withoutLame)
            path.emplace("PATH", emptyPath.path().string());
        // A case with no backing value unchecks the box, so only the lame case starts without a
        // track.
        ui.Child<QCheckBox>("cbAccomp")->setChecked(c.backing.has_value());
        ui.Child<QLineEdit>("edtAccomp")->setText(QString::fromStdString(c.backing.value_or("")));
        ui.Click("btnRecord");
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].caption, c.caption);
        // Backing-track problems are warnings, while the encoder error is an error box.
        EXPECT_EQ(dialogs->boxes[0].icon, c.caption == "伴奏" ? DialogIcon::Warning : DialogIcon::Error);
        EXPECT_TRUE(dialogs->boxes[0].text.starts_with(c.text)) << dialogs->boxes[0].text;
        EXPECT_EQ(form->State(), State::Idle);
        EXPECT_EQ(ui.Caption("btnRecord"), "录音");
        EXPECT_EQ(ui.Text("lbTime"), "00:00");
        EXPECT_FALSE(ui.Child<QTimer>("TimerRecord")->isActive());
    }
    // After every failed start, no record file exists.
    EXPECT_FALSE(std::filesystem::exists(form->GetRecordPath()));
}

TEST_F(RecorderFormServerTest, EncoderQuittingMidwayIsToldAndTheWindowShowsWhatIsOnDisk)
{
    const auto form = SineForm();
    const FormDriver ui(*form);
    for (const bool previous : { false, true }) {
        SCOPED_TRACE(previous ? "over a complete recording" : "without one");
        if (previous) {
            // Three seconds encoded by lame, as an earlier recording would be.
            const std::string wav = data.file("earlier.wav");
            // A 3 s tone encoded to the record path gives the window an earlier take to fall back
            // on.
            writeWav(wav, sine(1000, 3.0, Rate, 2, 0.5));
            ASSERT_EQ(runCommand({ "lame", "--quiet", wav, form->GetRecordPath() }).exitCode, 0);
        }
        dialogs->boxes.clear();
        ui.Click("btnRecord");
        ASSERT_EQ(form->State(), State::Recording);
        ui.WaitForSound();
        // Finds the lame process the window started and kills it without warning, so the encoder
        // fails midway through the take.
        const pid_t lame = childRunning("lame");
        ASSERT_GT(lame, 0);
        kill(lame, SIGKILL);
        // The window leaves Recording on its own once it notices the encoder has gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->State() != State::Recording; }, 10000));
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Error);
        EXPECT_TRUE(dialogs->boxes[0].text.starts_with("编码失败，输出文件没有写成("))
            << dialogs->boxes[0].text;
        EXPECT_FALSE(ui.Child<QTimer>("TimerRecord")->isActive());
        EXPECT_EQ(ui.TimeColour(), QColor(Qt::black));
        if (previous) {
            // With a complete earlier file, the window returns to Recorded and shows that file's 3
            // s.
            EXPECT_EQ(form->State(), State::Recorded);
            EXPECT_EQ(ui.Text("lbTime"), "00:03") << "the length of the recording that stays";
            EXPECT_TRUE(ui.Enabled("btnPlay"));
        } else {
            EXPECT_EQ(form->State(), State::Idle);
            EXPECT_EQ(ui.Text("lbTime"), "00:00");
            EXPECT_FALSE(std::filesystem::exists(form->GetRecordPath()));
        }
    }
}

TEST_F(RecorderFormServerTest, MixSourceWithABackingTrackRecordsTheTrackEveryRun)
{
    // Three runs: the capture that got nothing while the track played did so
    // in nearly every run.
    const std::string track = data.file("track.wav");
    writeWav(track, sine(1000, 3.0, Rate, 2, 0.5));
    // The null sink's monitor hears whatever the engine plays, including the backing track.
    const auto form = FormOn(QStringLiteral("Monitor of Null Output"));
    const FormDriver ui(*form);
    ui.Child<QCheckBox>("cbAccomp")->setChecked(true);
    ui.Child<QLineEdit>("edtAccomp")->setText(QString::fromStdString(track));
    ui.Child<QSpinBox>("edtVolume")->setValue(100);
    // Three takes in a row, each expected to hold the track.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        RecordASecond(*form);
        EXPECT_TRUE(dialogs->boxes.empty()) << ::testing::PrintToString(dialogs->texts());
        const Signal got = decodeWithEngine(form->GetRecordPath());
        EXPECT_GT(got.seconds(), 1.0);
        EXPECT_EQ(
            ui.Text("lbTime"), QString::fromStdString(SecondsToTimeText(static_cast<int>(got.seconds()))));
        // The output may start more than half a second after the capture on
        // a loaded machine: the recording is not silent, it holds the track.
        EXPECT_GT(toneDb(got, 1000, 0.3, got.seconds() - 0.1), -20.0) << "the track as the monitor heard it";
    }
}

// The window after an earlier recording of this session, when the next one
// fails for want of sound: it is told, names the source where one stopped,
// and is back where it was, the earlier file byte for byte.
TEST_F(RecorderFormServerTest, RecordingWithoutSoundReplacesNothing)
{
    struct Case {
        const char* name;
        QString source;
        std::function<void(const FormDriver&)> meanwhile;
        std::string message;
    };
    // Each case pairs a source with what happens to it during the second take, plus the start of
    // the message expected.
    const std::vector<Case> cases {
        { "stopped before any sound", QStringLiteral("FakeMic"),
            [](const FormDriver& ui) {
                // The server names the source in lower case; suspending it means the take receives
                // nothing at all.
                Server()->suspendSource("fakemic", true);
                ui.Click("btnRecord");
                QTest::qWait(300);
                ui.Click("btnRecord");
                // Resumed within the case, so the source works for the tests that follow on the
                // shared server.
                Server()->suspendSource("fakemic", false);
            },
            "没有录到任何声音，录音没有保存。" },
        { "source gone mid-way", QStringLiteral("FakeMicGone"),
            [](const FormDriver& ui) {
                ui.Click("btnRecord");
                ui.WaitForSound();
                // Removing the source midway leaves the window waiting, with no more sound, until
                // it stops by itself.
                Server()->removeSource("FakeMicGone");
            },
            "音源“FakeMicGone”5 秒没有送来任何声音，录音已停止，原来的录音保持不变。" },
    };
    // A tone plays to the null sink, for the sources to hear.
    const std::string toneFile = data.file("tone.wav");
    // Sixty seconds of tone, so the sink keeps sounding through both cases.
    writeWav(toneFile, sine(1000, 60.0, Rate, 2, 0.5));
    // The guard owns the playing stream and releases it at the end of the test.
    StreamGuard tone(OpenAudioStream(toneFile, 0, false));
    ASSERT_TRUE(zv::engine::channelPlay(tone.get(), true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto form = FormOn(c.source);
        const FormDriver ui(*form);
        RecordASecond(*form);
        // Length and bytes of the first take, which the failed take must leave as they were.
        const QString length = ui.Text("lbTime");
        const std::string earlier = readBytes(form->GetRecordPath());
        dialogs->boxes.clear();
        c.meanwhile(ui);
        // Allows 15 s because the source-gone case only ends after the window's silence limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->State() != State::Recording; }, 15000));
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Error);
        EXPECT_TRUE(dialogs->boxes[0].text.starts_with(c.message)) << dialogs->boxes[0].text;
        EXPECT_EQ(form->State(), State::Recorded);
        EXPECT_EQ(ui.Text("lbTime"), length);
        EXPECT_EQ(readBytes(form->GetRecordPath()), earlier);
    }
}

TEST_F(RecorderFormServerTest, CalibrationStoresTheRoundTripOrTellsWhyNot)
{
    const auto form = FormOn(QStringLiteral("FakeMic"));
    const FormDriver ui(*form);
    const std::string stored = config.file("qxzelvora-latency.ini");
    // A source with no stored latency shows the automatic value.
    EXPECT_EQ(ui.Text("lbLatency"), "延迟 自动");

    ui.Click("btnCalibrate");
    EXPECT_FALSE(ui.Enabled("btnRecord")) << "nothing else starts while the clicks play";
    EXPECT_FALSE(ui.Enabled("btnCalibrate"));
    // Calibration ends when its button is enabled again, whether it succeeded or not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.Enabled("btnCalibrate"); }, 20000));
    EXPECT_TRUE(dialogs->boxes.empty()) << ::testing::PrintToString(dialogs->texts());
    EXPECT_TRUE(ui.Text("lbLatency").contains(QRegularExpression(QStringLiteral("^延迟 [0-9]+ ms$"))))
        << ui.Text("lbLatency").toStdString();
    EXPECT_TRUE(ui.Enabled("btnRecord"));
    // The round trip is stored under the source's name in the latency file.
    EXPECT_THAT(readBytes(stored), ::testing::HasSubstr("FakeMic="));

    ui.ChooseSource(QStringLiteral("Sine source"));
    // Switching source shows that source's stored value, and none is stored for it.
    EXPECT_EQ(ui.Text("lbLatency"), "延迟 自动");
    ui.Click("btnCalibrate");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.Enabled("btnCalibrate"); }, 20000));
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].caption, "校准");
    EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Warning);
    EXPECT_TRUE(dialogs->boxes[0].text.starts_with("没有在所选音源里听到校准的声音，延迟没有保存。"));
    EXPECT_EQ(ui.Text("lbLatency"), "延迟 自动");
    // A failed calibration adds nothing for the source to the file.
    EXPECT_THAT(readBytes(stored), ::testing::Not(::testing::HasSubstr("Sine")));
}

TEST_F(RecorderFormServerTest, MeterFollowsALevelChangeWithinAFifthOfASecond)
{
    // A loud tone plays to the null sink, which FakeMic hears.
    const std::string toneFile = data.file("tone.wav");
    writeWav(toneFile, sine(1000, 20.0, Rate, 2, 0.5));
    StreamGuard tone(OpenAudioStream(toneFile, 0, false));
    ASSERT_TRUE(zv::engine::channelPlay(tone.get(), true));
    const auto form = FormOn(QStringLiteral("FakeMic"));
    const FormDriver ui(*form);
    // Full input volume, so the loud level is well above the drop tested.
    ui.Child<QSpinBox>("edtVolume")->setValue(100);
    ui.Click("btnRecord");
    const double loud = ui.WaitForSound();
    QTest::qWait(300);
    // Lowers the source on the server 300 ms after the meter first shows sound; the timing starts
    // right after.
    ASSERT_EQ(runCommand({ "pactl", "set-source-volume", "fakemic", "10%" }).exitCode, 0);
    const auto changed = std::chrono::steady_clock::now();
    QLabel* level = ui.Child<QLabel>("lbLevel");
    const bool followed = QTest::qWaitFor(
        [&] { return level->text() == "-∞" || level->text().chopped(3).toDouble() < loud - 20; }, 2000);
    const auto took
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - changed);
    // The volume is restored and the recording stopped before any assert, so a failure cannot
    // leave the shared source quiet.
    runCommand({ "pactl", "set-source-volume", "fakemic", "100%" });
    ui.Click("btnRecord");
    ASSERT_TRUE(followed) << "the meter stayed at " << level->text().toStdString();
    // A meter that follows but takes longer than 200 ms still fails here.
    EXPECT_LE(took.count(), 200);
}

TEST_F(RecorderFormServerTest, CutterPageLoadsTheRecordingOnlyWhenTheWindowClosesWithCut)
{
    // The main window gives the page its recorder.
    TCutterProgressForm progress;
    TMainForm window(progress);
    TCutterFrame& page = *window.CutterFrame();
    // The recorder runs as the modal widget while the page's button click is in progress.
    const auto recorder = [] { return qobject_cast<TRecorderForm*>(QApplication::activeModalWidget()); };

    // Closed without cutting: the page keeps what it had.
    bool shown = false;
    // A zero timer fires inside the modal window's own event loop, once the window is up.
    QTimer::singleShot(0, [&] {
        if (TRecorderForm* form = recorder()) {
            shown = form->isVisible();
            form->reject();
        }
    });
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("btnRecord")), Qt::LeftButton);
    EXPECT_TRUE(shown);
    // Closing with reject loads nothing into the page.
    EXPECT_FALSE(page.SourcePlayer);

    std::string recordPath;
    QTimer::singleShot(0, [&] {
        TRecorderForm* form = recorder();
        if (!form)
            return;
        const FormDriver ui(*form);
        ui.ChooseSource(QStringLiteral("Sine source"));
        ui.Click("btnRecord");
        ui.WaitForSound();
        ui.Click("btnRecord");
        recordPath = form->GetRecordPath();
        // Cut closes the window in a way that makes the page load the recording.
        ui.Click("btnCut");
    });
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("btnRecord")), Qt::LeftButton);
    // Empty when the timer found no modal recorder.
    ASSERT_FALSE(recordPath.empty()) << "the recorder window did not show";
    EXPECT_TRUE(dialogs->boxes.empty()) << ::testing::PrintToString(dialogs->texts());
    ASSERT_TRUE(page.SourcePlayer);
    EXPECT_EQ(page.Cutter().SourceFile, recordPath);
    // The page's player must report the same length as a new player opened on the same file.
    EXPECT_EQ(page.SourcePlayer->LengthMs(), TPlayer(recordPath, WidgetPost()).LengthMs());
    EXPECT_GT(page.SourcePlayer->LengthMs(), 0u);
    // Ends the frame so the page drops its player before the window goes.
    page.DoneFrame();
}

} // namespace

// However the window closes while it records, the take is finished and kept
// (of the length recorded, not a block more or less), and the window opened
// next offers it.
TEST_F(RecorderFormServerTest, TakeInProgressIsKeptHoweverTheWindowCloses)
{
    using Clock = std::chrono::steady_clock;
    // The third case does nothing, so form.reset destroys the window while it is still recording.
    const std::vector<std::pair<std::string, std::function<void(TRecorderForm&)>>> closings {
        { "Escape", [](TRecorderForm& form) { QTest::keyClick(&form, Qt::Key_Escape); } },
        { "close button", [](TRecorderForm& form) { form.close(); } },
        { "its owner going", [](TRecorderForm&) {} },
    };
    for (const auto& [how, closeIt] : closings) {
        SCOPED_TRACE(how);
        auto form = SineForm();
        form->show();
        const std::string path = form->GetRecordPath();
        // Removed first, so an existing file after closing must come from this take.
        std::filesystem::remove(path);
        const FormDriver ui(*form);
        // Timing starts before the click, so recorded covers the whole take up to the close.
        const auto started = Clock::now();
        ui.Click("btnRecord");
        ASSERT_EQ(form->State(), State::Recording);
        ui.WaitForSound();
        QTest::qWait(1500);
        const double recorded = std::chrono::duration<double>(Clock::now() - started).count();
        closeIt(*form);
        form.reset();
        ASSERT_TRUE(std::filesystem::exists(path));
        const double kept = decodeWithEngine(path).seconds();
        // The kept file must match the time recorded to within half a second.
        EXPECT_NEAR(kept, recorded, 0.5);

        const auto reopened = SineForm();
        const FormDriver again(*reopened);
        // A new window finds the kept take and opens ready to play or cut it.
        EXPECT_EQ(reopened->State(), State::Recorded);
        EXPECT_TRUE(again.Enabled("btnPlay"));
        EXPECT_TRUE(again.Enabled("btnCut"));
        EXPECT_EQ(again.Text("lbTime"), QString::fromStdString(SecondsToTimeText(static_cast<int>(kept))));
    }
    EXPECT_TRUE(dialogs->boxes.empty()) << ::testing::PrintToString(dialogs->texts());
}
