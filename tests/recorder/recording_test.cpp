#include "recorder/recording.h"

#include "base/engine_session.h"
#include "engine/engine.h"
#include "recorder/record_input_factory.h"
#include "recorder/record_source_list.h"

#include "support/click_copies.h"
#include "support/command.h"
#include "support/disk_capture.h"
#include "support/file_checks.h"
#include "support/pulse_server_test.h"
#include "support/scoped_env.h"
#include "support/signal.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

using namespace zvtest;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

constexpr int Rate = 44100;
// The server hands sound over in bursts of up to two seconds, and a loaded
// machine delays them further: a recording of a second or two may take
// several times as long to arrive.
constexpr auto SoundDeadline = 30s;
const double HalfDb = 20 * std::log10(0.5);
const double VolumeFortyDb = 20 * std::log10(0.4);

double peakDb(const Signal& signal, double from, double to)
{
    float peak = 0;
    for (float sample : signal.mono(from, to))
        peak = std::max(peak, std::fabs(sample));
    return 20 * std::log10(peak);
}

// Settings of a recording from source at volume for maxSeconds (0: until
// stopped), with a backing track when one is given.
TRecordingSettings settings(
    int source, int volume, double maxSeconds, const std::string& backing = {}, int backingVolume = 100)
{
    TRecordingSettings result;
    result.Source = source;
    result.Volume = volume;
    result.MaxSeconds = maxSeconds;
    result.BackingFile = backing;
    result.BackingVolume = backingVolume;
    return result;
}

// Recordings against a private sound server: a null sink, whose monitor is
// the mix source, and 440 Hz tones standing in for a microphone: the sine
// source, and a voice that sends as it goes.
class RecordingTest : public PulseServerTest {
public:
    static void SetUpTestSuite()
    {
        StartServer([](PulseServer& server) { server.addVoiceSource(440); });
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server()) << StartError();
        // Other suites leave the no-sound device open; the backing track
        // plays to the server's null sink.
        zv::engine::shutdown();
        m_engine = std::make_unique<TEngineSession>(zv::engine::DefaultDevice);
        ASSERT_TRUE(m_engine->Opened()) << "the server's null sink";
        ASSERT_TRUE(m_input->Init());
        for (const TRecordSource& source : ListRecordSources(*m_input).Sources) {
            if (source.Info.Name.starts_with("Sine source"))
                m_sine = source.Info.Index;
            if (source.Info.Name.starts_with("Monitor of Null Output"))
                m_monitor = source.Info.Index;
            if (source.Info.Name == "FakeVoice")
                m_voice = source.Info.Index;
        }
        ASSERT_GE(m_sine, 0);
        ASSERT_GE(m_voice, 0);
        ASSERT_GE(m_monitor, 0);
    }

    // Records until the recording ends by itself (chosen.MaxSeconds).
    Signal record(const TRecordingSettings& chosen, const std::string& name = "record.mp3")
    {
        TRecording recording(*m_input);
        recording.Start(m_dir.file(name), chosen);
        EXPECT_TRUE(recording.WaitEnded(SoundDeadline));
        recording.Stop();
        return decodeWithEngine(m_dir.file(name));
    }

    std::string track(double hz, double seconds)
    {
        const std::string path = m_dir.file("track-" + std::to_string(static_cast<int>(hz)) + ".wav");
        writeWav(path, sine(hz, seconds, Rate, 2, 0.5));
        return path;
    }

    ScopedEnv m_driver { "SDL_AUDIODRIVER", "pulseaudio" };
    void TearDown() override
    {
        m_engine.reset();
        zv::engine::init(zv::engine::NoSoundDevice, Rate);
    }

    std::unique_ptr<TEngineSession> m_engine;
    std::unique_ptr<TRecordInput> m_input = CreateRecordInput();
    int m_sine = -1;
    int m_monitor = -1;
    int m_voice = -1;
    TempDir m_dir;
};

TEST_F(RecordingTest, PlainRecordingHoldsTheSourceForItsLengthAtItsVolume)
{
    TRecording recording(*m_input);
    recording.Start(m_dir.file("loud.mp3"), settings(m_sine, 100, 3));
    // The sine source sends two seconds at a time (and at the start, a piece
    // of what it held from before): the meter is read once a whole burst of
    // them has come.
    ASSERT_TRUE(waitFor([&] { return recording.Seconds() >= 2.3; }, SoundDeadline));
    const double loudMeter = recording.PeakDb();
    EXPECT_FALSE(recording.MixesDigitally());
    ASSERT_TRUE(recording.WaitEnded(SoundDeadline));
    recording.Stop();
    EXPECT_FALSE(recording.Running());
    const Signal loud = decodeWithEngine(m_dir.file("loud.mp3"));
    EXPECT_NEAR(loud.seconds(), 3.0, 0.2);
    EXPECT_NEAR(dominantHz(loud.mono(0.5, 2.5), Rate, 220, 880), 440.0, 1.0);
    EXPECT_NEAR(loudMeter, peakDb(loud, 0.5, 2.5), 1.0) << "the meter shows the captured peak";

    TRecording quiet(*m_input);
    quiet.Start(m_dir.file("quiet.mp3"), settings(m_sine, 40, 1.5));
    ASSERT_TRUE(quiet.WaitEnded(SoundDeadline));
    EXPECT_NEAR(quiet.PeakDb() - loudMeter, VolumeFortyDb, 1.0) << "the meter after the input volume";
    quiet.Stop();
    const Signal soft = decodeWithEngine(m_dir.file("quiet.mp3"));
    EXPECT_NEAR(toneDb(soft, 440, 0.3, 1.3) - toneDb(loud, 440, 0.3, 1.3), VolumeFortyDb, 1.0);
}

// The machine's sources, counting how often one is chosen.
class CountingSelects : public TRecordInput {
public:
    explicit CountingSelects(TRecordInput& sources)
        : m_sources(sources)
    {
    }
    bool Init() override { return m_sources.Init(); }
    TInputInfoArray GetInputs() override { return m_sources.GetInputs(); }
    void SelectInput(int Index, float Volume) override
    {
        ++Selects;
        m_sources.SelectInput(Index, Volume);
    }
    void SetVolume(int Index, float Volume) override { m_sources.SetVolume(Index, Volume); }
    bool IsMixInput(int Index) override { return m_sources.IsMixInput(Index); }
    float CaptureVolume() const override { return m_sources.CaptureVolume(); }

    int Selects = 0;

private:
    TRecordInput& m_sources;
};

TEST_F(RecordingTest, VolumeChangeDuringTheRecordingChangesTheLevelFromThenOn)
{
    CountingSelects sources(*m_input);
    TRecording recording(sources);
    recording.Start(m_dir.file("record.mp3"), settings(m_voice, 100, 0));
    // The voice sends as it goes once it is awake, which may take a second
    // or two after it is first captured.
    ASSERT_TRUE(waitFor([&] { return std::isfinite(recording.PeakDb()); }, SoundDeadline));
    const double awake = recording.Seconds();
    ASSERT_TRUE(waitFor([&] { return recording.Seconds() >= awake + 1.0; }, SoundDeadline));
    const double changedAt = recording.Seconds();
    recording.SetVolume(40);
    EXPECT_EQ(sources.Selects, 1) << "a volume step changes the capture's gain, the source stays chosen";
    ASSERT_TRUE(waitFor([&] { return recording.Seconds() >= changedAt + 2.0; }, SoundDeadline));
    recording.Stop();

    const Signal got = decodeWithEngine(m_dir.file("record.mp3"));
    const double before = toneDb(got, 440, changedAt - 0.8, changedAt - 0.2);
    const double after = toneDb(got, 440, changedAt + 0.5, changedAt + 1.5);
    EXPECT_NEAR(after - before, VolumeFortyDb, 1.0);
}

TEST_F(RecordingTest, BackingTrackIsMixedWithAMicrophoneAndTheVoiceGoesOnAfterIt)
{
    // The voice, a virtual source loaded as the suite starts, may take a
    // second or two to wake: its level is measured at the end.
    const Signal plain = record(settings(m_voice, 100, 3.0), "plain.mp3");
    const double voiceDb = toneDb(plain, 440, 2.3, 2.9);

    TRecording recording(*m_input);
    recording.Start(m_dir.file("record.mp3"), settings(m_voice, 100, 4.5, track(1000, 1.0), 50));
    EXPECT_TRUE(recording.MixesDigitally());
    ASSERT_TRUE(recording.WaitEnded(SoundDeadline));
    recording.Stop();

    const Signal got = decodeWithEngine(m_dir.file("record.mp3"));
    EXPECT_NEAR(got.seconds(), 4.5, 0.05);
    // The track lies where it sounded against the voice, by the server's
    // figures for this source: it is looked for, in tenths of a second.
    double from = -1;
    double to = -1;
    for (double at = 0; at + 0.1 <= got.seconds(); at += 0.05) {
        if (toneDb(got, 1000, at, at + 0.1) > -20) {
            from = from < 0 ? at : from;
            to = at + 0.1;
        }
    }
    ASSERT_GE(from, 0) << "no track in the recording";
    EXPECT_NEAR(to - from, 1.05, 0.1) << "the whole track, once";
    ASSERT_LT(to, 2.6) << "the track starts with the recording's first second";
    EXPECT_NEAR(toneDb(got, 1000, from + 0.2, to - 0.2), 20 * std::log10(0.5 * 0.5), 1.0)
        << "the track at half";
    EXPECT_LT(toneDb(got, 1000, to + 0.1, 4.5), -50.0) << "the track has ended";
    EXPECT_NEAR(toneDb(got, 440, 3.4, 4.4), voiceDb, 1.0) << "the voice goes on";
}

TEST_F(RecordingTest, MixSourceRecordsTheBackingTrackAsPlayedAndMixesNothing)
{
    // Long enough for a null sink woken by the take to play out first the
    // seconds it rendered ahead.
    TRecording recording(*m_input);
    recording.Start(m_dir.file("record.mp3"), settings(m_monitor, 100, 4.5, track(1000, 1.0), 50));
    EXPECT_FALSE(recording.MixesDigitally());
    ASSERT_TRUE(recording.WaitEnded(SoundDeadline));
    recording.Stop();

    const Signal got = decodeWithEngine(m_dir.file("record.mp3"));
    const SoundSpan sound = findSound(got, 0.01f);
    EXPECT_NEAR(sound.seconds(Rate), 1.0, 0.2) << "the track, once";
    const double middle = (sound.begin + sound.end) / 2.0 / Rate;
    // Mixed in digitally as well, it would sound twice as loud or combed.
    EXPECT_NEAR(toneDb(got, 1000, middle - 0.2, middle + 0.2), 20 * std::log10(0.5 * 0.5), 1.0);
}

TEST_F(RecordingTest, SourceTheWindowSelectsIsUsedWhenNoneIsGiven)
{
    // The window selects the last mix source: one of the monitors that hear
    // the voice (the first monitor hears nothing).
    const TRecordSourceList list = ListRecordSources(*m_input);
    ASSERT_GE(list.Selected, 0);
    const TRecordSource& selected = list.Sources[static_cast<std::size_t>(list.Selected)];
    EXPECT_TRUE(selected.IsMix);
    // The voice's sink, loaded as the suite starts, may take a second or two
    // to send: the end of the take has it.
    const Signal got = record(settings(-1, 100, 3.0));
    EXPECT_GT(toneDb(got, 440, 2.3, 2.9), -20.0) << selected.Info.Name;
}

TEST_F(RecordingTest, FailedStartsLeaveThePreviousRecordingAndNothingRunning)
{
    const std::string target = m_dir.file("record.mp3");
    writeBytes(target, "the previous recording");
    TempDir emptyPath;
    struct Case {
        std::string name;
        TRecordingSettings chosen;
        bool withoutLame;
        std::string text;
        std::string caption;
    };
    const std::string missing = m_dir.file("missing.wav");
    const std::string notAudio = m_dir.file("notes.wav");
    writeBytes(notAudio, "not audio");
    const std::vector<Case> cases {
        { "encoder missing", settings(m_sine, 40, 0), true, "无法开始录音\n找不到lame\n(错误代码: 107)", "" },
        { "no such source", settings(999, 40, 0), false, "未找到录音设备，无法录音", "" },
        { "backing track missing", settings(m_sine, 40, 0, missing), false, "伴奏文件不存在，无法启用伴奏。",
            "伴奏" },
        { "backing track unreadable", settings(m_sine, 40, 0, notAudio), false,
            "打开伴奏文件失败，无法启用伴奏。\r\r", "伴奏" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScopedEnv> path;
        if (c.withoutLame)
            path.emplace("PATH", emptyPath.path().string());
        TRecording recording(*m_input);
        try {
            recording.Start(target, c.chosen);
            ADD_FAILURE() << "started";
        } catch (const TRecordError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.text)) << error.what();
            EXPECT_EQ(error.Caption(), c.caption);
        }
        EXPECT_FALSE(recording.Running());
        EXPECT_EQ(readBytes(target), "the previous recording");
        EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAre("notes.wav", "record.mp3"))
            << "no partial file left";
    }
}

TEST_F(RecordingTest, EncoderMissingLeavesNoBackingTrackPlayingForAMixSource)
{
    {
        TempDir emptyPath;
        const ScopedEnv path("PATH", emptyPath.path().string());
        TRecording recording(*m_input);
        EXPECT_THROW(recording.Start(m_dir.file("record.mp3"), settings(m_monitor, 40, 0, track(1000, 3.0))),
            TRecordError);
    }
    // Had the track gone on playing, the monitor would hear it now.
    const Signal after = record(settings(m_monitor, 100, 1.0), "after.mp3");
    EXPECT_LT(toneDb(after, 1000, 0.1, 0.9), -60.0);
}

TEST_F(RecordingTest, EncoderQuittingMidwayEndsTheRecordingAndKeepsThePreviousOne)
{
    const std::string target = m_dir.file("record.mp3");
    writeBytes(target, "the previous recording");
    for (const bool mixed : { false, true }) {
        SCOPED_TRACE(mixed ? "mixed with a backing track" : "plain");
        TRecording recording(*m_input);
        std::atomic<bool> ended { false };
        recording.OnEnded = [&ended] { ended = true; };
        TRecordingSettings chosen = settings(m_sine, 100, 0);
        if (mixed)
            chosen.BackingFile = track(1000, 1.0);
        recording.Start(target, chosen);
        ASSERT_TRUE(waitFor([&] { return recording.Seconds() > 0.3; }, SoundDeadline));
        const pid_t lame = childRunning("lame");
        ASSERT_GT(lame, 0);
        kill(lame, SIGKILL);
        ASSERT_TRUE(recording.WaitEnded(SoundDeadline));
        EXPECT_TRUE(ended);
        try {
            recording.Stop();
            ADD_FAILURE() << "stopped cleanly";
        } catch (const AppError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("编码失败，输出文件没有写成(")) << error.what();
        }
        EXPECT_FALSE(recording.Running());
        EXPECT_EQ(readBytes(target), "the previous recording");
        EXPECT_EQ(std::ranges::count_if(folderNames(m_dir.path().string()),
                      [](const std::string& name) { return name.starts_with("."); }),
            0)
            << "no partial file left";
    }
}

TEST_F(RecordingTest, FinishedRecordingReplacesThePreviousOne)
{
    const std::string target = m_dir.file("record.mp3");
    writeBytes(target, "the previous recording");
    const Signal got = record(settings(m_sine, 100, 1.0));
    EXPECT_NEAR(got.seconds(), 1.0, 0.2);
    EXPECT_THAT(folderNames(m_dir.path().string()), ElementsAre("record.mp3"));
}

} // namespace

namespace {

// Inputs all switched off and none a mix source, as a sound card's mixer
// may have them: the window selects none.
class SwitchedOffInputs : public TRecordInput {
public:
    bool Init() override { return true; }
    TInputInfoArray GetInputs() override { return { { "Line", 3, false }, { "Mic", 5, false } }; }
    void SelectInput(int Index, float Volume) override
    {
        Selected = Index;
        SelectedVolume = Volume;
    }
    void SetVolume(int, float) override { }
    bool IsMixInput(int) override { return false; }
    float CaptureVolume() const override { return 1.0f; }

    int Selected = -1;
    float SelectedVolume = 0;
};

} // namespace

TEST(RecordingSourceTest, WithNothingSelectedTheFirstSourceIsUsed)
{
    SwitchedOffInputs inputs;
    TRecording recording(inputs);
    TempDir dir;
    try {
        recording.Start(dir.file("record.mp3"), settings(-1, 70, 0));
    } catch (const TRecordError&) {
        // Without a capture device for the engine; the source was chosen first.
    }
    EXPECT_EQ(inputs.Selected, 3);
    EXPECT_FLOAT_EQ(inputs.SelectedVolume, 0.7f);
}

// A take runs from Start to Stop, whatever blocks the source sends (the sine
// source sends two seconds at a time, and what it rendered before the start
// first): its length is the time between, and a backing track mixed in starts
// with it, as soon as the output sounds it. The first take may find the
// output just opened (as the command line's is): a null sink woken from its
// sleep plays out what it rendered ahead first, seconds of it; the program's
// window keeps its output open, and so a second take finds it, as the first
// leaves it. The track's clicks are in its left channel alone, the source's
// tone in both: their difference is the track.
TEST_F(RecordingTest, TakeRunsFromStartToStopWhateverBlocksTheSourceSends)
{
    using Clock = std::chrono::steady_clock;
    const std::string clicks = m_dir.file("clicks.wav");
    writeWav(clicks, clickTrack({ 0.05, 0.5, 1.0 }, 6.0, 0.8f));
    bool first = true;
    for (const double seconds : { 3.7, 1.3, 2.4 }) {
        SCOPED_TRACE(std::to_string(seconds) + " s");
        TRecording recording(*m_input);
        recording.Start(m_dir.file("take.mp3"), settings(m_sine, 50, 0, clicks));
        const auto started = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        recording.Stop();
        const Signal got = decodeWithEngine(m_dir.file("take.mp3"));
        EXPECT_NEAR(got.seconds(), wall, 0.050);
        std::size_t click = got.frames();
        for (std::size_t i = 0; i < got.frames(); ++i) {
            if (std::fabs(got.samples[2 * i] - got.samples[2 * i + 1]) > 0.4f) {
                click = i;
                break;
            }
        }
        EXPECT_LT(static_cast<double>(click) / Rate, first ? 2.5 : 0.150)
            << "the track's first click, at 0.05 s into it";
        first = false;
    }
}
