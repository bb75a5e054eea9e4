/*
 * Checks the loudness label of the cutter page against ffmpeg's measurements, for the whole file
 * and for a segment set by the start and end edits. The label's text is parsed with a regular
 * expression into three numbers: segment loudness, segment true peak and file loudness. The source
 * steps from a quiet tone to a loud one, so segments on either side of the step and across it give
 * clearly different readings.
 */
#include "cutter/ui/segment_loudness.h"

#include "cutter/ui/cutter_page_fixture.h"
#include "support/ffmpeg_loudness.h"
#include "support/signal.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <regex>

using namespace zvtest;

namespace {

// NaN by default, so an unreadable label fails every EXPECT_NEAR that uses it.
struct Shown {
    double segmentLufs = NAN;
    double segmentPeakDb = NAN;
    double fileLufs = NAN;
};

class SegmentLoudnessTest : public CutterPageFixture {
protected:
    QString Text() { return Child<QLabel>("lbLoudness")->text(); }
    // Captures segment LUFS, segment peak in dBTP and file LUFS in that order. On a mismatch it
    // records a failure and returns all NaN.
    Shown Read()
    {
        const std::string text = Text().toStdString();
        std::smatch m;
        if (!std::regex_search(
                text, m, std::regex("片段 (-?[0-9.]+) LUFS，峰值 (-?[0-9.]+) dBTP\n全曲 (-?[0-9.]+) LUFS"))) {
            ADD_FAILURE() << "unreadable: " << text;
            return {};
        }
        return { std::stod(m[1]), std::stod(m[2]), std::stod(m[3]) };
    }
    void SetPoints(const char* start, const char* end)
    {
        Child<QLineEdit>("edtStartPoint")->setText(QString::fromLatin1(start));
        Child<QLineEdit>("edtEndPoint")->setText(QString::fromLatin1(end));
    }
};

TEST_F(SegmentLoudnessTest, TheFileAndTheSegmentAreShownAsFfmpegMeasuresThemAndFollowThePoints)
{
    EXPECT_EQ(Text(), "") << "no source";
    // A quiet tone, then a loud one.
    Signal source = sine(1000, 2, 44100, 2, 0.03);
    // The loud half is 500 Hz at 0.6 after 2 s of 1 kHz at 0.03, giving a 4 s stereo file at 44.1
    // kHz.
    const Signal loud = sine(500, 2, 44100, 2, 0.6);
    source.samples.insert(source.samples.end(), loud.samples.begin(), loud.samples.end());
    const std::string path = dir.file("steps.wav");
    writeWav(path, source);
    frame.LoadSourceFile(path);
    // The whole-file line appears once its measurement is done. It is waited for up to 10 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text().contains("全曲"); }, 10000)) << Text().toStdString();

    const FfmpegLoudness file = measureWithFfmpeg(path);
    struct Segment {
        const char* start;
        const char* end;
        double from, to;
    };
    // One segment lies inside the quiet part, one inside the loud part, and one spans the step at
    // 2 s.
    for (const Segment s : { Segment { "00:00.000", "00:01.900", 0, 1.9 },
             Segment { "00:02.100", "00:04.000", 2.1, 4 }, Segment { "00:01.000", "00:03.000", 1, 3 } }) {
        SCOPED_TRACE(s.start);
        // Times only the edits, not the ffmpeg run, so the 100 ms limit applies to the label's
        // update alone.
        QElapsedTimer moved;
        moved.start();
        SetPoints(s.start, s.end);
        EXPECT_LT(moved.elapsed(), 100) << "shown as the points move";
        const FfmpegLoudness segment = measureWithFfmpeg(path, s.from, s.to);
        const Shown shown = Read();
        // A tolerance of 0.3 applies to every value.
        EXPECT_NEAR(shown.fileLufs, file.lufs, 0.3);
        EXPECT_NEAR(shown.segmentLufs, segment.lufs, 0.3);
        EXPECT_NEAR(shown.segmentPeakDb, segment.truePeakDb, 0.3);
    }
}

} // namespace
