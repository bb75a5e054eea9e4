/*
 * Checks TJoinnerJoin end to end: files are joined into an MP3, the result is decoded with the
 * engine, and its length, pitches, levels and silences are measured. Each join call sets up a
 * fresh joiner with one fade value for both fade fields and a gap that adds a pause when positive
 * and an overlap when negative. It records every OnProgress value and requires the mixer to be
 * released afterwards. The failure test swaps the lame encoder through PATH and checks that no
 * file on disk changes.
 */
#include "joiner/joinner_join.h"

#include "base/data_folder.h"
#include "engine/engine.h"
#include "support/command.h"
#include "support/disk_capture.h"
#include "support/file_checks.h"
#include "support/scoped_env.h"
#include "support/short_files.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <cmath>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <numbers>

using namespace zvtest;
using ::testing::ElementsAre;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Tolerance for decoded lengths: 2 ms, about 88 frames at 44100 Hz.
constexpr double Ms2 = 0.002;

class JoinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zv::engine::init(zv::engine::NoSoundDevice, 44100); }

    // Joins files (names in the test's folder) to out.mp3 and decodes it.
    Signal join(const std::vector<std::string>& names, double fade, double gap)
    {
        std::vector<std::string> files;
        for (const std::string& name : names)
            files.push_back(m_dir.file(name));
        TJoinnerJoin joiner;
        // The same fade value goes into both fade fields, followed by the gap.
        joiner.Setup({ files, fade, fade, gap });
        joiner.OnProgress = [this](double seconds) { m_progress.push_back(seconds); };
        joiner.Join(out());
        // A successful join must leave Mixer at 0, with no mixer still allocated.
        EXPECT_EQ(joiner.Mixer, 0u);
        return decodeWithEngine(out());
    }
    std::string out() const { return m_dir.file("out.mp3"); }

    TempDir m_dir;
    std::vector<double> m_progress;
};

// The level in dB of a tone over 20 ms around a point of the mix.
double levelAt(const Signal& mix, double hz, double seconds)
{
    // A 20 ms window centred on the point; at 440 Hz it holds about 8.8 periods.
    return toneDb(mix, hz, seconds - 0.010, seconds + 0.010);
}

TEST_F(JoinTest, LengthIsTheSumOfTheFilesWithEachGapOrLessEachOverlap)
{
    writeWav(m_dir.file("a.wav"), sine(440, 1.0));
    writeWav(m_dir.file("b.wav"), sine(660, 1.5));
    writeWav(m_dir.file("c.wav"), sine(880, 0.8));
    struct Case {
        std::vector<std::string> files;
        double fade;
        double gap;
        double seconds;
    };
    for (const Case& c : {
             // 1.0 + 1.5 + 0.8 = 3.3 s. Two 0.7 s pauses make 4.7 s, two 0.5 s overlaps make 2.3
             // s, and four files of 3.4 s with three 0.3 s overlaps make 2.5 s. Fading alone never
             // changes the length, and neither does a gap with only one file.
             Case { { "b.wav" }, 0.5, -0.5, 1.5 },
             Case { { "a.wav", "b.wav", "c.wav" }, 0, 0, 3.3 },
             Case { { "a.wav", "b.wav", "c.wav" }, 0.5, 0, 3.3 },
             Case { { "a.wav", "b.wav", "c.wav" }, 0.3, 0.7, 4.7 },
             Case { { "a.wav", "b.wav", "c.wav" }, 0.5, -0.5, 2.3 },
             Case { { "a.wav", "b.wav", "c.wav" }, 0, -0.25, 2.8 },
             Case { { "c.wav", "c.wav", "a.wav", "c.wav" }, 1.0, -0.3, 2.5 },
         }) {
        SCOPED_TRACE(
            ::testing::Message() << c.files.size() << " files, fade " << c.fade << ", gap " << c.gap);
        // Progress from the previous case is cleared, so each case's values are checked on their
        // own.
        m_progress.clear();
        const Signal mix = join(c.files, c.fade, c.gap);
        EXPECT_NEAR(mix.seconds(), c.seconds, Ms2);
        ASSERT_FALSE(m_progress.empty());
        // Progress never goes backwards, and its last value lands within one frame of the mix's
        // end.
        EXPECT_TRUE(std::is_sorted(m_progress.begin(), m_progress.end()));
        EXPECT_NEAR(m_progress.back(), c.seconds, 1.0 / 44100);
    }
    // Members in order, each at its own pitch, over the pause.
    const Signal paused = join({ "a.wav", "b.wav", "c.wav" }, 0, 0.7);
    // With 0.7 s pauses the files start at 0, 1.7 and 3.9 s, so each window lies inside a single
    // file.
    EXPECT_NEAR(dominantHz(paused.mono(0.3, 0.7), paused.rate, 300, 1000), 440, 2);
    EXPECT_NEAR(dominantHz(paused.mono(2.0, 2.8), paused.rate, 300, 1000), 660, 2);
    EXPECT_NEAR(dominantHz(paused.mono(4.0, 4.5), paused.rate, 300, 1000), 880, 2);
}

// A member that ends before its container says (a cut-off download), or
// whose length nobody can tell, still brings its successor in: at its real
// end, after the pause if there is one. Its overlap point is never reached,
// so that join is back to back.
TEST_F(JoinTest, AMemberEndingBeforeItsStatedLengthKeepsEveryLaterFile)
{
    writeWav(m_dir.file("a.wav"), sine(440, 2.0));
    writeWav(m_dir.file("c.wav"), sine(880, 2.0));
    writeWav(m_dir.file("whole.wav"), sine(660, 4.0));
    // A copy of the 4 s tone that decodes short of its stated length; the bounds below keep it
    // between 1.5 and 2.5 s.
    makeCutOffM4a(m_dir.file("whole.wav"), m_dir.file("short.m4a"), 0.5);
    makeUnknownLengthFlac(m_dir.file("whole.wav"), m_dir.file("unknown.flac"));
    const double shortSeconds = decodeWithEngine(m_dir.file("short.m4a")).seconds();
    ASSERT_GT(shortSeconds, 1.5);
    ASSERT_LT(shortSeconds, 2.5);
    // Each member's pitch and real decoded length; the cut-off file uses the measured length.
    const std::map<std::string, std::pair<double, double>> members { { "a.wav", { 440, 2.0 } },
        { "c.wav", { 880, 2.0 } }, { "short.m4a", { 660, shortSeconds } }, { "unknown.flac", { 660, 4.0 } } };
    // Whether a member's overlap point lies within what it holds.
    const auto reachesOverlap
        = [](const std::string& name) { return name != "short.m4a" && name != "unknown.flac"; };

    for (const std::vector<std::string>& files : { std::vector<std::string> { "a.wav", "short.m4a", "c.wav" },
             { "a.wav", "c.wav", "short.m4a" }, { "a.wav", "unknown.flac", "c.wav" } }) {
        for (const double gap : { -0.5, 0.0, 1.0 }) {
            SCOPED_TRACE(::testing::Message() << files[1] << " second, " << files[2] << " last, gap " << gap);
            std::vector<double> starts;
            double at = 0;
            // Expected start of each file and total length. Each file adds its real length, and
            // the gap follows unless the file is last or the gap is an overlap the file never
            // reaches. Example: a, short, c at gap -0.5 with short at 2.0 s gives starts 0, 1.5
            // and 3.5 and a total of 5.5 s.
            for (std::size_t i = 0; i < files.size(); ++i) {
                starts.push_back(at);
                at += members.at(files[i]).second;
                if (i + 1 < files.size() && (gap >= 0 || reachesOverlap(files[i])))
                    at += gap;
            }
            const Signal mix = join(files, 0.5, gap);
            EXPECT_NEAR(mix.seconds(), at, 0.005);
            for (std::size_t i = 0; i < files.size(); ++i) {
                const auto [hz, seconds] = members.at(files[i]);
                // Pitch is measured 0.6 s inside each file's span, so the 0.5 s fades and any
                // overlap stay out of the window.
                EXPECT_NEAR(
                    dominantHz(mix.mono(starts[i] + 0.6, starts[i] + seconds - 0.6), mix.rate, 300, 1000), hz,
                    2)
                    << files[i];
            }
        }
    }
}

TEST_F(JoinTest, FilesOfMixedFormatsAndRatesKeepTheirLengthAndPitch)
{
    writeWav(m_dir.file("mono22.wav"), sine(300, 1.0, 22050, 1));
    writeWav(m_dir.file("stereo48.wav"), sine(500, 1.2, 48000, 2));
    writeWav(m_dir.file("c.wav"), sine(700, 0.9));
    makeMp3(m_dir.file("c.wav"), m_dir.file("c.mp3"));

    const Signal mix = join({ "mono22.wav", "stereo48.wav", "c.mp3" }, 0, 0);

    // 1.0 + 1.2 + 0.9 = 3.1 s: each file keeps its length whatever its rate, channel count or
    // format.
    EXPECT_NEAR(mix.seconds(), 3.1, Ms2);
    EXPECT_NEAR(dominantHz(mix.mono(0.2, 0.8), mix.rate, 200, 900), 300, 1);
    EXPECT_NEAR(dominantHz(mix.mono(1.2, 2.0), mix.rate, 200, 900), 500, 1);
    EXPECT_NEAR(dominantHz(mix.mono(2.4, 3.0), mix.rate, 200, 900), 700, 1);
}

// 441 Hz fits 441 whole periods into a second: five one-second copies back to
// back are one unbroken sine, and any sample lost, added or silenced at a
// seam shows as a difference from it.
TEST_F(JoinTest, GaplessCopiesBackToBackAreOneUnbrokenTone)
{
    writeWav(m_dir.file("tone.wav"), sine(441, 1.0));
    makeMp3(m_dir.file("tone.wav"), m_dir.file("tone.mp3"));

    // Five copies of one MP3 with no fade or gap, so there are four seams where a lost or extra
    // sample would show.
    const Signal mix = join({ "tone.mp3", "tone.mp3", "tone.mp3", "tone.mp3", "tone.mp3" }, 0, 0);

    ASSERT_NEAR(mix.seconds(), 5.0, Ms2);
    // The ideal tone's phase and amplitude, fitted on the first copy.
    const std::vector<float> first = mix.mono(0.1, 0.9);
    // Phase step per sample of a 441 Hz tone.
    const double w = 2.0 * std::numbers::pi * 441 / mix.rate;
    double re = 0, im = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        // n counts from the start of the mix, so the fitted cosine and sine carry on over the
        // whole mix.
        const double n = static_cast<double>(i) + 0.1 * mix.rate;
        re += first[i] * std::cos(w * n);
        im += first[i] * std::sin(w * n);
    }
    // Scaling by 2/N turns each correlation into the amplitude of its cosine or sine part.
    re *= 2.0 / static_cast<double>(first.size());
    im *= 2.0 / static_cast<double>(first.size());
    double worst = 0;
    std::size_t worstFrame = 0;
    const std::vector<float> all = mix.mono(0, mix.seconds());
    // Skips 1/20 s at each end of the mix (2205 frames at 44100 Hz) and keeps the largest
    // difference and where it happened.
    for (std::size_t i = mix.rate / 20; i + mix.rate / 20 < all.size(); ++i) {
        const double n = static_cast<double>(i);
        const double error = std::fabs(all[i] - (re * std::cos(w * n) + im * std::sin(w * n)));
        if (error > worst) {
            worst = error;
            worstFrame = i;
        }
    }
    // A one-sample slip of this tone differs from it by 0.03.
    EXPECT_LT(worst, 0.015) << "at " << static_cast<double>(worstFrame) / mix.rate << " s";
}

TEST_F(JoinTest, CrossFadeRampsOneToneDownAndTheOtherUpLinearly)
{
    writeWav(m_dir.file("a.wav"), sine(440, 2.0));
    writeWav(m_dir.file("b.wav"), sine(1000, 2.0));

    // 2 + 2 - 0.5 = 3.5 s; the 0.5 s fades both run over the overlap, from 1.5 to 2.0 s.
    const Signal mix = join({ "a.wav", "b.wav" }, 0.5, -0.5);

    ASSERT_NEAR(mix.seconds(), 3.5, Ms2);
    // Levels are relative to each tone's own before or after the fade: the
    // encoder's preset lowers the whole file a little.
    const double fullA = levelAt(mix, 440, 1.0);
    const double fullB = levelAt(mix, 1000, 2.5);
    EXPECT_NEAR(fullA, fullB, 0.5);
    // Before the overlap, b must be at least 40 dB down.
    EXPECT_LT(levelAt(mix, 1000, 1.0), fullB - 40);
    for (double into : { 0.1, 0.25, 0.4 }) {
        SCOPED_TRACE(::testing::Message() << into << " s into the cross-fade");
        // Linear gain: 0.1 s into the 0.5 s fade, a is at 0.8 (about -1.9 dB) and b at 0.2 (about
        // -14 dB).
        EXPECT_NEAR(levelAt(mix, 440, 1.5 + into), fullA + 20 * std::log10(1 - into / 0.5), 1.0);
        EXPECT_NEAR(levelAt(mix, 1000, 1.5 + into), fullB + 20 * std::log10(into / 0.5), 1.0);
    }
    // After the fade, a must be at least 40 dB down.
    EXPECT_LT(levelAt(mix, 440, 2.1), fullA - 40);
}

TEST_F(JoinTest, APauseIsDigitalSilence)
{
    writeWav(m_dir.file("a.wav"), sine(440, 1.0));
    writeWav(m_dir.file("b.wav"), sine(660, 1.0));

    // 1 + 2 + 1 = 4 s, with b starting at 3.0 s.
    const Signal mix = join({ "a.wav", "b.wav" }, 0.5, 2.0);

    ASSERT_NEAR(mix.seconds(), 4.0, Ms2);
    // The encoder's transform smears each edge by a few milliseconds.
    const std::vector<float> pause = mix.mono(1.0 + 0.03, 3.0 - 0.03);
    // Every sample must be exactly zero, not just quiet.
    EXPECT_TRUE(std::all_of(pause.begin(), pause.end(), [](float v) { return v == 0.0f; }));
    // b fades in from 3.0 to 3.5 s, so at 3.25 s it is at half gain, about 6 dB below its level at
    // 3.75 s.
    EXPECT_NEAR(levelAt(mix, 660, 3.25), levelAt(mix, 660, 3.75) + 20 * std::log10(0.5), 1.0)
        << "half-way through the fade-in after the pause";
}

// An overlap longer than the next files: each of them reaches its own
// overlap point at once, so all enter together.
TEST_F(JoinTest, AnOverlapLongerThanAFileLetsTheFollowingFilesEnterTogether)
{
    writeWav(m_dir.file("a.wav"), sine(440, 2.0, 44100, 2, 0.2));
    writeWav(m_dir.file("b.wav"), sine(660, 0.4, 44100, 2, 0.2));
    writeWav(m_dir.file("c.wav"), sine(880, 0.4, 44100, 2, 0.2));
    writeWav(m_dir.file("d.wav"), sine(1200, 1.0, 44100, 2, 0.2));

    // A 1 s overlap starts b at 1.0 s. b's 0.4 s is shorter than the overlap, so c and d start at
    // 1.0 s too, and d's 1 s ends the mix at 2.0 s.
    const Signal mix = join({ "a.wav", "b.wav", "c.wav", "d.wav" }, 0, -1.0);

    EXPECT_NEAR(mix.seconds(), 2.0, Ms2);
    const double full = levelAt(mix, 440, 0.5);
    for (double hz : { 660.0, 880.0, 1200.0 }) {
        SCOPED_TRACE(hz);
        // Before 1.0 s only a sounds.
        EXPECT_LT(levelAt(mix, hz, 0.9), full - 40);
        // With no fade, each later tone is at full level by 1.2 s.
        EXPECT_NEAR(levelAt(mix, hz, 1.2), full, 0.5);
    }
    EXPECT_NEAR(levelAt(mix, 1200, 1.9), full, 0.5);
}

// Every failure reports the program's text, fires OnFinish once, frees the
// mixer and leaves the folder, and any file at the output path, as they were.
TEST_F(JoinTest, FailuresLeaveEverythingAsItWas)
{
    writeWav(m_dir.file("a.wav"), sine(440, 1.0));
    writeWav(m_dir.file("b.wav"), sine(660, 1.0));
    writeBytes(m_dir.file("empty.mp3"), "");
    fs::create_directory(m_dir.file("bin"));
    const std::string binFolder = m_dir.file("bin");
    const std::string a = m_dir.file("a.wav");
    const std::string b = m_dir.file("b.wav");
    const std::string gone = m_dir.file("gone.wav");
    const std::string empty = m_dir.file("empty.mp3");
    // Shared prefix of the encoder-failure messages; each case compares only the start.
    const std::string encodeFailed = "编码失败，输出文件没有写成(";

    struct Case {
        std::string name;
        std::vector<std::string> files;
        std::string lame; // a stand-in encoder's script; "" the real one, "-" none, "!" one that cannot start
        std::string message;
        // Output path inside the test folder.
        std::string output = "out.mp3";
        double gap = 0.5;
        // When true, the progress handler clears Busy after 0.5 s of mix, and the join must then
        // stop.
        bool clearBusy = false;
    };
    const std::vector<Case> cases {
        { "first file missing", { gone, b }, "", "文件打开失败：找不到文件 " + gone + " (2)" },
        { "later file missing", { a, b, gone }, "", "文件打开失败：找不到文件 " + gone + " (2)" },
        { "later file empty", { a, empty }, "", "文件打开失败：" },
        { "later file missing at an overlap", { a, gone }, "", "文件打开失败：找不到文件 " + gone, "out.mp3",
            -0.5 },
        { "output is an input", { a, b }, "", "输出文件不能是源文件本身，请另选输出文件。", "b.wav" },
        { "output is a folder", { a, b }, "", "输出文件不能是一个目录：", "bin" },
        { "missing output folder", { a, b }, "", "输出目录不存在：", "none/out.mp3" },
        { "missing encoder", { a, b }, "-",
            "系统异常，文件\"" + ProgramFolder() + "lame\"不存在，请重新安装本程序" },
        { "encoder cannot start", { a, b }, "!", "无法启动编码器，输出文件没有写成(" },
        { "encoder fails at once", { a, b }, "exit 1", encodeFailed },
        { "encoder reads all, then fails", { a, b }, "/bin/cat >/dev/null; exit 1", encodeFailed },
        { "encoder writes, then fails", { a, b }, "/bin/cat >\"$5\"; exit 1", encodeFailed },
        { "encoder writes nothing", { a, b }, "/bin/cat >/dev/null; rm -f \"$5\"", encodeFailed },
        { "encoder leaves an empty file", { a, b }, "/bin/cat >/dev/null", encodeFailed },
        { "encoder writes what no decoder reads", { a, b }, "/bin/cat >/dev/null; echo x >\"$5\"",
            encodeFailed },
        { "busy cleared", { a, b }, "", "合并已中断，输出文件没有写成。", "out.mp3", 0.5, true },
    };
    // Written to out.mp3 before each case that targets it; it must survive every failure.
    const std::string previous = "previous output";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's encoder script, so "-" leaves no lame on PATH.
        fs::remove(m_dir.file("bin/lame"));
        if (c.lame == "!") {
            // An executable whose interpreter does not exist, so starting it fails.
            writeBytes(m_dir.file("bin/lame"), "#!/nonexistent/interpreter\n");
            fs::permissions(m_dir.file("bin/lame"), fs::perms::owner_all);
        } else if (!c.lame.empty() && c.lame != "-") {
            writeScript(m_dir.file("bin/lame"), c.lame);
        }
        // The real PATH for the real encoder; otherwise only bin, where lame is the script or is
        // absent.
        const ScopedEnv path("PATH", c.lame.empty() ? std::getenv("PATH") : binFolder);
        const std::string output = m_dir.file(c.output);
        const bool outputIsFile = c.output == "out.mp3";
        if (outputIsFile)
            writeBytes(output, previous);
        // Folder listing and an input's bytes are taken before the join and compared afterwards.
        const auto namesBefore = folderNames(m_dir.path().string());
        const std::string inputBytes = readBytes(b);

        TJoinnerJoin joiner;
        joiner.Setup({ c.files, 0.5, 0.5, c.gap });
        int finished = 0;
        // Counts the calls; each must already see the mixer freed and Busy cleared.
        joiner.OnFinish = [&] {
            ++finished;
            EXPECT_EQ(joiner.Mixer, 0u);
            EXPECT_FALSE(joiner.Busy);
        };
        if (c.clearBusy)
            joiner.OnProgress = [&joiner](double seconds) {
                if (seconds > 0.5)
                    joiner.Busy = false;
            };
        try {
            joiner.Join(output);
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            // Only the start of the message is compared, since some messages carry more detail
            // after it.
            EXPECT_THAT(error.what(), StartsWith(c.message));
        }

        EXPECT_EQ(finished, 1);
        EXPECT_EQ(folderNames(m_dir.path().string()), namesBefore);
        EXPECT_EQ(readBytes(b), inputBytes);
        if (outputIsFile) {
            EXPECT_EQ(readBytes(output), previous);
        }
    }
}

// With no Setup the file list is empty: Join calls neither callback, leaves Busy false and writes
// no file.
TEST_F(JoinTest, AnEmptyListDoesNothing)
{
    TJoinnerJoin joiner;
    bool notified = false;
    joiner.OnFinish = [&] { notified = true; };
    joiner.OnProgress = [&](double) { notified = true; };

    joiner.Join(out());

    EXPECT_FALSE(notified);
    EXPECT_FALSE(joiner.Busy);
    EXPECT_TRUE(folderNames(m_dir.path().string()).empty());
}

} // namespace
