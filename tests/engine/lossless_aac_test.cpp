// AAC segments copied into an M4R without decoding, each decoded by our
// engine and by the ffmpeg program: the decoded samples must be the source's
// own samples of the segment.
#include "engine/engine.h"
#include "support/command.h"
#include "support/file_checks.h"
#include "support/pcm16.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

namespace {

namespace ze = zv::engine;

// Tones, noise and silence in turn, as music has them.
zvtest::Signal busySignal()
{
    zvtest::Signal s { 44100, 2, {} };
    std::uint32_t noise = 777;
    for (int i = 0; i < 44100 * 3; ++i) {
        const int part = (i / 7000) % 3;
        for (int c = 0; c < 2; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double t = i / 44100.0;
            const double v = part == 0 ? 0.4 * std::sin(2 * M_PI * (330 + 110 * c) * t)
                : part == 1            ? 0.4 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5)
                                       : 0.0;
            s.samples.push_back(static_cast<float>(v));
        }
    }
    return s;
}

// The largest difference between got and want over want's length: in
// samples, or (window > 0) in the level of windows of that many samples, dB.
double largestDifference(
    const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& want, std::size_t window = 0)
{
    double largest = 0;
    const std::size_t step = window ? window : 1;
    for (std::size_t at = 0; at + step <= want.size() && at + step <= got.size(); at += step) {
        double a = 0;
        double b = 0;
        for (std::size_t i = at; i < at + step; ++i) {
            a += double { got[i] } * got[i];
            b += double { want[i] } * want[i];
        }
        // Level with a floor of one sample unit, so silence compares as equal.
        const double difference = window ? std::abs(10 * std::log10((a / step + 1) / (b / step + 1)))
                                         : std::abs(got[at] - want[at]);
        largest = std::max(largest, difference);
    }
    return largest;
}

struct SourceCase {
    const char* name;
    std::vector<std::string> args; // ffmpeg's, between input and output
    const char* extension;
    int channels = 2;
    // FFmpeg's AAC encoder substitutes noise for noise-like bands (PNS) by
    // default. The decoder draws that noise from a generator that runs
    // through the whole stream, so a segment's noise bands come out as other
    // noise of the same level: compared by the level of 4096-sample windows,
    // within 1 dB.
    bool noiseSubstitution = false;
};

const SourceCase Sources[] = {
    { "m4a", { "-c:a", "aac", "-aac_pns", "0", "-b:a", "128k" }, ".m4a" },
    { "m4r", { "-c:a", "aac", "-aac_pns", "0", "-b:a", "96k", "-f", "ipod" }, ".m4r" },
    { "adts", { "-c:a", "aac", "-aac_pns", "0", "-b:a", "128k" }, ".aac" },
    { "mono", { "-c:a", "aac", "-aac_pns", "0", "-ac", "1", "-b:a", "64k" }, ".m4a", 1 },
    { "noise_substitution", { "-c:a", "aac", "-b:a", "128k" }, ".m4a", 2, true },
};

class LosslessAacTest : public testing::TestWithParam<SourceCase> { };

TEST_P(LosslessAacTest, DecodersOutputTheSourcesSamplesOfTheSegment)
{
    const SourceCase& c = GetParam();
    zvtest::TempDir dir;
    zvtest::writeWav(dir.file("source.wav"), busySignal());
    const std::string source = dir.file(std::string("source") + c.extension);
    zvtest::makeWithFfmpeg(dir.file("source.wav"), c.args, source);
    ASSERT_EQ(ze::losslessKind(source), ze::LosslessKind::Aac);

    const std::vector<std::int16_t> engineSource = zvtest::pcm16WithEngine(source);
    const std::vector<std::int16_t> ffmpegSource = zvtest::pcm16WithFfmpeg(source);
    const int channels = c.channels;
    // Where the engine and FFmpeg agree the source ends.
    const auto length
        = static_cast<std::int64_t>(std::min(engineSource.size(), ffmpegSource.size())) / channels;

    struct Cut {
        const char* name;
        std::int64_t start;
        std::int64_t end;
    };
    const Cut cuts[] = {
        { "mid-packet", length * 37 / 100, length * 71 / 100 },
        { "packet boundaries", 20 * 1024, 40 * 1024 },
        { "the first packet", 0, 700 },
        { "the last packet", length - 2000, length },
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const std::string output = dir.file("cut.m4r");
        ASSERT_TRUE(ze::cutLossless(source, output, cut.start, cut.end)) << ze::lastError();
        const auto part = [&](const std::vector<std::int16_t>& whole) {
            return std::vector<std::int16_t>(
                whole.begin() + cut.start * channels, whole.begin() + cut.end * channels);
        };

        // The track's edit holds exactly the segment. FFmpeg (5.1) honours
        // its start but not its end: it outputs the rest of the last packet.
        const auto probe = zvtest::runCommand(
            { "ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", output });
        EXPECT_EQ(probe.out, std::to_string(cut.end - cut.start) + "\n");
        for (const auto& [decoder, decoded, whole, extra] :
            { std::tuple { "engine", zvtest::pcm16WithEngine(output), &engineSource, 0 },
                std::tuple { "ffmpeg", zvtest::pcm16WithFfmpeg(output), &ffmpegSource, 1023 } }) {
            SCOPED_TRACE(decoder);
            const auto frames = static_cast<std::int64_t>(decoded.size()) / channels;
            EXPECT_GE(frames, cut.end - cut.start);
            EXPECT_LE(frames, cut.end - cut.start + extra);
            if (c.noiseSubstitution)
                EXPECT_LE(largestDifference(decoded, part(*whole), 4096), 1.0);
            else
                EXPECT_EQ(largestDifference(decoded, part(*whole)), 0);
        }

        const std::string bytes = zvtest::readBytes(output);
        EXPECT_EQ(bytes.substr(4, 8), "ftypM4A ");
        // An MP4 source's packets lie back to back, as they do in the copy.
        if (std::string(c.extension) != ".aac") {
            const std::size_t mdat = bytes.find("mdat");
            ASSERT_NE(mdat, std::string::npos);
            EXPECT_NE(zvtest::readBytes(source).find(bytes.substr(mdat + 4)), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, LosslessAacTest, testing::ValuesIn(Sources),
    [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

} // namespace
