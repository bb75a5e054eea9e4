/*
 * Tests TCutter::Execute, which cuts a range of SourceFile to MP3 or M4R, with a RecordingHost as
 * its TJobHost. The host logs each call it gets as text. This lets a test check the order of
 * progress, disabling and enabling windows, showing and hiding, and the completion question, with
 * the loop's progress checked apart. The fixture starts the engine once with NoSoundDevice at
 * 44100. Each test gets a new source of 440 Hz then 660 Hz, one second each, and a new cutter. The
 * tests cover the written sound, refused points, a source that ends early, tempo, edge ramps, and
 * failures that must leave every file and the folder as they were.
 */
#include "cutter/cutter.h"

#include "base/app_error.h"
#include "base/data_folder.h"
#include "base/time_text.h"
#include "engine/engine.h"
#include "support/command.h"
#include "support/fake_dialogs.h"
#include "support/file_checks.h"
#include "support/scoped_env.h"
#include "support/short_files.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/tone_steps.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zvtest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Records every window step in order; answers the completion question as told.
class RecordingHost : public TJobHost {
public:
    // One text per host call, in call order; each ProcessEvents call adds `events`.
    std::vector<std::string> events;
    // The value AskShowFile returns, so a test decides whether the cutter goes on to ShowFile.
    bool answer = false;
    // If set, it is called inside ProcessEvents after that call is logged.
    std::function<void()> onProcessEvents;

    void SetProgress(int percent) override
    {
        // Kept so GetProgress returns the last value set.
        m_progress = percent;
        events.push_back("progress " + std::to_string(percent));
    }
    int GetProgress() const override { return m_progress; }
    void SetTexts(const std::string& caption, const std::string& text) override
    {
        events.push_back("texts " + caption + " / " + text);
    }
    void ShowProgress() override { events.push_back("show"); }
    void HideProgress() override { events.push_back("hide"); }
    void DisableWindows() override { events.push_back("disable"); }
    void EnableWindows() override { events.push_back("enable"); }
    void ProcessEvents() override
    {
        events.push_back("events");
        if (onProcessEvents)
            onProcessEvents();
    }
    bool AskShowFile(const std::string& caption, const std::string& text) override
    {
        events.push_back("ask " + caption + " / " + text);
        return answer;
    }
    void ShowFile(const std::string& path) override { events.push_back("show file " + path); }

    // The events without the progress steps of the loop.
    std::vector<std::string> steps() const
    {
        // Drops each `events` entry and every progress entry except `progress 0`. What is left is
        // the fixed sequence of window steps, whatever the number of loop steps.
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e != "events" && (e == "progress 0" || !e.starts_with("progress ")))
                out.push_back(e);
        return out;
    }
    // The percentages of the loop, each checked to be followed by "events".
    std::vector<int> loopPercents() const
    {
        // Collects each nonzero progress value and requires an `events` entry right after it, so
        // every progress step of the loop must be followed by event processing; substr(9) skips
        // `progress `.
        std::vector<int> out;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (!events[i].starts_with("progress ") || events[i] == "progress 0")
                continue;
            out.push_back(std::stoi(events[i].substr(9)));
            // The bound is checked first, so a progress entry at the very end fails the
            // expectation instead of reading past the vector.
            EXPECT_TRUE(i + 1 < events.size() && events[i + 1] == "events")
                << "no events after " << events[i];
        }
        return out;
    }

private:
    int m_progress = 0;
};

std::size_t openFileCount()
{
    // Counts entries of /proc/self/fd, the process's open descriptors on Linux. The iterator's own
    // descriptor is in both counts, so a before/after difference means a file was left open.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The host call the job makes as it starts, used in the expected sequences.
const std::string StartText = "texts 正在剪切 / 正在剪切，请稍等……";
// The completion question names the file written.
std::string AskText(const std::string& output)
{
    // The question's lines are joined with \r; the output path sits between them.
    return "ask 剪切完成 / 剪切完成，文件保存为：\r" + output + "\r\r要打开文件所在目录吗？";
}

class CutterTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite.
    static void SetUpTestSuite() { zv::engine::init(zv::engine::NoSoundDevice, 44100); }

    // Every test builds a new fixture, so the source is written again and the cutter starts from
    // its defaults.
    CutterTest()
    {
        writeWav(m_source, toneSteps({ 440, 660 }, 1.0));
        m_cutter.SourceFile = m_source;
    }

    TempDir m_dir;
    const std::string m_source = m_dir.file("src.wav");
    RecordingHost m_host;
    // Members are built in declaration order, so m_host already exists when it is handed to the
    // cutter.
    TCutter m_cutter { m_host };
};

// The progress window closes before the completion question; the windows
// come back after it.
TEST_F(CutterTest, WritesTheSegmentAndGivesTheWindowsBackInOrder)
{
    const std::string output = m_dir.file("out.mp3");
    m_host.answer = true;
    const std::size_t filesBefore = openFileCount();

    // 500..1500 ms takes the last half second of 440 Hz and the first of 660 Hz. The output should
    // last 1.0 s, with 440 Hz in 0.1–0.4 s and 660 Hz in 0.6–0.9 s, as checked below.
    m_cutter.Execute({ 500, 1500 }, output, 128, TOutputFormat::Mp3);

    EXPECT_EQ(openFileCount(), filesBefore) << "a stream of the cut stayed open";
    // Progress is reset, windows are disabled, the start texts are set and progress is shown.
    // Progress is hidden before the question. Since the answer is true, the file is shown, then
    // windows are enabled and a last hide follows.
    EXPECT_THAT(m_host.steps(),
        ElementsAre("progress 0", "disable", StartText, "show", "hide", AskText(output),
            "show file " + output, "enable", "hide"));
    const std::vector<int> percents = m_host.loopPercents();
    ASSERT_FALSE(percents.empty());
    // Sorted with no equal neighbours means strictly increasing: no percent is reported twice.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())
        && std::adjacent_find(percents.begin(), percents.end()) == percents.end());
    EXPECT_EQ(percents.back(), 100);
    // Only the output sits beside the source, so no intermediate file was left behind.
    EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAre("out.mp3", "src.wav"));

    const Signal out = decodeWithEngine(output);
    EXPECT_NEAR(out.seconds(), 1.0, 0.002);
    EXPECT_NEAR(dominantHz(out.mono(0.1, 0.4), out.rate, 300, 800), 440, 2);
    EXPECT_NEAR(dominantHz(out.mono(0.6, 0.9), out.rate, 300, 800), 660, 2);
}

TEST_F(CutterTest, M4rWritesUnderTheM4rExtensionAndShowsThatFile)
{
    m_host.answer = true;
    // The path given ends in .mp3, but M4r writes a.m4r and shows that path; no a.mp3 appears.
    m_cutter.Execute({ 0, 1000 }, m_dir.file("a.mp3"), 128, TOutputFormat::M4r);

    EXPECT_THAT(m_host.steps(), ::testing::Contains("show file " + m_dir.file("a.m4r")));
    EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAre("a.m4r", "src.wav"));
}

// The callers tell the user of points out of order; handed them anyway, the
// job tells nobody, starts nothing and writes nothing.
TEST_F(CutterTest, PointsOutOfOrderAreRefusedBeforeAnythingStarts)
{
    ScopedFakeDialogs dialogs;
    // Equal points and reversed points must both throw std::invalid_argument.
    for (const TCutPoints points : { TCutPoints { 1000, 1000 }, TCutPoints { 1500, 500 } })
        EXPECT_THROW(
            m_cutter.Execute(points, m_dir.file("out.mp3"), 128, TOutputFormat::Mp3), std::invalid_argument);

    // No text reached the fake dialogs and the host got no call at all.
    EXPECT_TRUE(dialogs->texts().empty());
    EXPECT_TRUE(m_host.events.empty());
    EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAre("src.wav"));
}

// A source whose container promised more than it holds (a download cut
// off) is cut to its real end, and the question says so; an end point beyond
// a complete source is no early end of it.
TEST_F(CutterTest, AnEndBeyondTheRealEndKeepsWhatThereIsAndOnlyACutOffSourceIsToldSo)
{
    writeWav(m_dir.file("whole.wav"), sine(660, 4.0));
    makeCutOffM4a(m_dir.file("whole.wav"), m_dir.file("short.m4a"), 0.5);
    // The cut-off file's decodable length is measured rather than assumed. The assertion makes
    // sure it ends before the 3.5 s end point, so the early-end path is taken.
    const double shortEnd = decodeWithEngine(m_dir.file("short.m4a")).seconds();
    ASSERT_LT(shortEnd, 2.5);
    // Whole milliseconds, rounded down: a length of 2.3219 s gives 2321, which RealEndMs must
    // equal.
    const auto shortEndMs = static_cast<std::uint32_t>(std::floor(shortEnd * 1000));
    struct Case {
        std::string source;
        TCutPoints points;
        std::optional<std::uint32_t> realEnd; // none: not told
    };
    // The first case asks for an end at 5 s in the complete 2 s source. It gets 1000..2000 ms,
    // with no RealEndMs and the plain question. The second case must report the real end.
    const Case cases[] = {
        { m_source, { 1000, 5000 }, std::nullopt },
        { m_dir.file("short.m4a"), { 1000, 3500 }, shortEndMs },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // One host and one cutter serve both cases, so the log and the old output are cleared
        // first.
        m_host.events.clear();
        m_cutter.SourceFile = c.source;
        const std::string output = m_dir.file("out.mp3");
        fs::remove(output);
        m_cutter.Execute(c.points, output, 128, TOutputFormat::Mp3);

        const double written = decodeWithEngine(output).seconds();
        if (c.realEnd) {
            EXPECT_EQ(m_cutter.RealEndMs, c.realEnd);
            EXPECT_THAT(m_host.steps(),
                ::testing::Contains(StartsWith(
                    "ask 剪切完成 / 源文件在 " + MsToTimeText(*c.realEnd) + " 处提前结束，只剪切到这里（")));
            // The written length is the real end minus the 1 s start.
            EXPECT_NEAR(written, shortEnd - 1.0, 0.05);
        } else {
            EXPECT_EQ(m_cutter.RealEndMs, std::nullopt);
            EXPECT_THAT(m_host.steps(), ::testing::Contains(AskText(output)));
            EXPECT_NEAR(written, 1.0, 0.002);
        }
        // In both cases the source ends before the end point asked for, and the last loop percent
        // stays below 100.
        EXPECT_LT(m_host.loopPercents().back(), 100);
    }
}

TEST_F(CutterTest, TempoShortensTheOutputAndKeepsThePitch)
{
    // At tempo +25 a 1.0 s cut lasts 1.0 / 1.25 = 0.8 s, while the tone in 0.2–0.6 s must still be
    // 440 Hz.
    m_cutter.DecodeEffects.SetEnabled(true);
    m_cutter.DecodeEffects.SetTempoOn(true);
    m_cutter.DecodeEffects.SetTempo(25);
    m_cutter.Execute({ 0, 1000 }, m_dir.file("out.mp3"), 128, TOutputFormat::Mp3);

    const Signal out = decodeWithEngine(m_dir.file("out.mp3"));
    EXPECT_NEAR(out.seconds(), 0.8, 0.005);
    EXPECT_NEAR(dominantHz(out.mono(0.2, 0.6), out.rate, 300, 800), 440, 2);
}

// A cut in the middle of a loud passage: a tone at nine tenths of full scale
// that is loud in every frame. An edge that does not fade rises from and
// falls to silence, also where a tempo change moves the end; switched off,
// the edges are the source's loud samples.
TEST_F(CutterTest, EdgesThatDoNotFadeRampFromAndToSilenceUnlessSwitchedOff)
{
    writeWav(m_source, quadrature(250, 2.0, 44100, 0.9));
    struct Case {
        std::string name;
        bool rampEdges;
        float tempo; // 0: none
        bool quiet; // the edges are quiet
    };
    const Case cases[] = {
        { "ramped", true, 0, true },
        { "ramped at +20 %", true, 20, true },
        { "exact", false, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_cutter.RampEdges = c.rampEdges;
        // Tempo 0 switches effects off. The settings stay on the cutter from case to case, so
        // every case sets all of them.
        m_cutter.DecodeEffects.SetEnabled(c.tempo != 0);
        m_cutter.DecodeEffects.SetTempoOn(c.tempo != 0);
        m_cutter.DecodeEffects.SetTempo(c.tempo);
        const std::string output = m_dir.file(c.name + ".mp3");
        m_cutter.Execute({ 501, 1501 }, output, 128, TOutputFormat::Mp3);

        const Signal cut = decodeWithEngine(output);
        // Edge levels over the whole decoded cut: below 0.1 counts as quiet and above 0.5 as the
        // loud source.
        const EdgeLevels edges = edgeLevels(cut, 0, cut.frames());
        if (c.quiet) {
            EXPECT_LT(edges.first, 0.1);
            EXPECT_LT(edges.last, 0.1);
        } else {
            EXPECT_GT(edges.first, 0.5);
            EXPECT_GT(edges.last, 0.5);
        }
    }
}

// Every failure leaves the source, the folder and any file at the output path
// as they were, reports the program's text and gives the windows back.
TEST_F(CutterTest, FailuresLeaveEverythingAsItWas)
{
    // Most paths in the cases are relative and are meant to name files in the temp folder.
    const ScopedWorkingFolder workingFolder(m_dir.path().string());
    fs::create_directory(m_dir.path() / "sub");
    fs::create_directory(m_dir.path() / "bin");
    // The symlink, the hard link and below the M4R made from the source are further names under
    // which the output would be the source itself.
    fs::create_symlink(m_source, m_dir.file("link.wav"));
    fs::create_hard_link(m_source, m_dir.file("hard.wav"));
    makeWithFfmpeg(m_source, { "-c:a", "aac", "-f", "ipod" }, m_dir.file("song.m4r"));
    const std::string binFolder = m_dir.file("bin");
    const std::string missingEncoder
        = "系统异常，文件\"" + ProgramFolder() + "lame\"不存在，请重新安装本程序";
    const std::string encodeFailed = "编码失败，输出文件没有写成(";

    struct Case {
        std::string name;
        std::string source;
        std::string output;
        TOutputFormat format;
        std::uint32_t startMs;
        // The scripts treat their fifth argument as the file to write.
        std::string lame; // script body of a stand-in encoder on an otherwise empty PATH; "" = the real one
        std::string message;
        bool windowsChanged;
        bool existingOutput = true; // a file at the output path that must survive
    };
    // Cases that name the source, and the one with a missing folder, plant no old output; the
    // others first write `previous output` at out.mp3.
    const std::vector<Case> cases {
        { "output is the source", "src.wav", m_source, TOutputFormat::Mp3, 0, "",
            "输出文件不能是源文件本身，请另选输出文件。", false, false },
        { "through a symlink", "src.wav", "link.wav", TOutputFormat::Mp3, 0, "",
            "输出文件不能是源文件本身，请另选输出文件。", false, false },
        { "through .. relatively", "src.wav", "sub/../src.wav", TOutputFormat::Mp3, 0, "",
            "输出文件不能是源文件本身，请另选输出文件。", false, false },
        { "through a hard link", "src.wav", "hard.wav", TOutputFormat::Mp3, 0, "",
            "输出文件不能是源文件本身，请另选输出文件。", false, false },
        { "through the m4r extension", "song.m4r", "song.mp3", TOutputFormat::M4r, 0, "",
            "输出文件不能是源文件本身，请另选输出文件。", false, false },
        { "missing output folder", "src.wav", "none/out.mp3", TOutputFormat::Mp3, 0, "",
            "输出目录不存在：" + m_dir.file("none"), false, false },
        { "missing source", "gone.wav", "out.mp3", TOutputFormat::Mp3, 0, "",
            "文件打开失败：找不到文件 gone.wav (2)", false },
        { "start beyond the source", "src.wav", "out.mp3", TOutputFormat::Mp3, 5000, "",
            "源文件在 00:02.000 处提前结束，“开始时间”不在它之前，没有可剪切的内容。", true },
        { "missing encoder", "src.wav", "out.mp3", TOutputFormat::Mp3, 0, "-", missingEncoder, true },
        { "encoder fails at once", "src.wav", "out.mp3", TOutputFormat::Mp3, 0, "exit 1", encodeFailed,
            true },
        { "encoder reads all, then fails", "src.wav", "out.mp3", TOutputFormat::Mp3, 0,
            "/bin/cat >/dev/null; exit 1", encodeFailed, true },
        { "encoder writes, then fails", "src.wav", "out.mp3", TOutputFormat::Mp3, 0,
            "/bin/cat >\"$5\"; exit 1", encodeFailed, true },
        // Encoders that exit 0 and still leave nothing usable.
        { "encoder removes its file", "src.wav", "out.mp3", TOutputFormat::Mp3, 0,
            "/bin/cat >/dev/null; rm -f \"$5\"", encodeFailed, true },
        { "encoder leaves an empty file", "src.wav", "out.mp3", TOutputFormat::Mp3, 0,
            "/bin/cat >/dev/null; : >\"$5\"", encodeFailed, true },
        { "encoder writes what no decoder reads", "src.wav", "out.mp3", TOutputFormat::Mp3, 0,
            "/bin/cat >/dev/null; echo done >\"$5\"", encodeFailed, true },
        { "encoder writes too short a file", "src.wav", "out.mp3", TOutputFormat::Mp3, 0,
            "/bin/head -c 44 >\"$5\"; /bin/cat >/dev/null", encodeFailed, true },
    };
    const std::string previous = "previous output";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_dir.file("bin/lame"));
        // A script is written only for a real body; `-` leaves bin empty.
        if (!c.lame.empty() && c.lame != "-")
            writeScript(m_dir.file("bin/lame"), c.lame);
        // An empty `lame` keeps the real PATH; otherwise PATH is only bin, so only the script, or
        // nothing, can be found.
        const ScopedEnv path("PATH", c.lame.empty() ? std::getenv("PATH") : binFolder);
        if (c.existingOutput)
            writeBytes(c.output, previous);
        // The source bytes and the folder listing are taken now and compared after the failure.
        const std::string sourceBytes = readBytes(c.source);
        const auto namesBefore = folderNames(m_dir.path().string());
        RecordingHost host;
        TCutter cutter(host);
        cutter.SourceFile = c.source;

        try {
            // The end is always start + 1000 ms; at a start of 5000 the 2 s source ends before
            // even the start.
            cutter.Execute({ c.startMs, c.startMs + 1000 }, c.output, 128, c.format);
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_THAT(error.what(), StartsWith(c.message));
        }

        EXPECT_EQ(readBytes(c.source), sourceBytes);
        EXPECT_EQ(folderNames(m_dir.path().string()), namesBefore);
        if (c.existingOutput) {
            EXPECT_EQ(readBytes(c.output), previous);
        }
        // A failure after the job began must show the start steps and then give the windows back
        // with `enable` and `hide`, with no question asked. A failure before that must leave the
        // host untouched.
        if (c.windowsChanged) {
            EXPECT_THAT(
                host.steps(), ElementsAre("progress 0", "disable", StartText, "show", "enable", "hide"));
        } else {
            EXPECT_TRUE(host.events.empty());
        }
        // Removes any out.mp3 so no case finds one left by the case before.
        fs::remove(m_dir.file("out.mp3"));
    }
}

} // namespace
