// MP3 segments copied without decoding, each decoded by the ffmpeg program
// and by our engine: the decoded samples must be the source's own samples of
// the segment, sample for sample, whatever made the source.
#include "engine/decoding/mp3_index.h"
#include "engine/engine.h"
#include "engine/unique_fd.h"
#include "support/command.h"
#include "support/pcm16.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>

namespace {

namespace ze = zv::engine;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Tones, noise bursts and silence in turn: frames of very different cost, so
// the encoders lean on the bit reservoir.
zvtest::Signal busySignal(int channels)
{
    zvtest::Signal s { 44100, channels, {} };
    std::uint32_t noise = 12345;
    const int frames = 44100 * 3;
    for (int i = 0; i < frames; ++i) {
        const int part = (i / 6000) % 4;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double t = i / 44100.0;
            double v = 0;
            if (part == 0)
                v = 0.4 * std::sin(2 * M_PI * (220 + 110 * c) * t);
            else if (part == 1)
                v = 0.5 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5);
            else if (part == 2)
                v = 0.3 * std::sin(2 * M_PI * 3000 * t * t);
            s.samples.push_back(static_cast<float>(v));
        }
    }
    return s;
}

// Where the first sample that differs lies, and how many differ.
std::string difference(
    const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& want, int channels)
{
    if (got.size() != want.size())
        return "length " + std::to_string(got.size() / channels) + " frames, want "
            + std::to_string(want.size() / channels);
    const auto first = std::mismatch(got.begin(), got.end(), want.begin());
    if (first.first == got.end())
        return "";
    std::size_t count = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        count += got[i] != want[i];
    return std::to_string(count) + " samples differ, the first at frame "
        + std::to_string((first.first - got.begin()) / channels);
}

// CRC-16 (polynomial 0x8005, reflected, from 0), as the LAME tag's.
std::uint16_t crc16(const std::string& bytes)
{
    std::uint16_t crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// The file opens with an Info frame of the audio frames' version, sample
// rate and channel mode, whose frame holds the whole LAME tag, the tag's
// checksum right.
void expectSoundInfoFrame(const std::string& file, const std::string& audioHeader)
{
    const std::size_t tag = file.find("LAME");
    ASSERT_NE(tag, std::string::npos);
    const int infoBytes = ze::Mp3Index::frameBytesAt(reinterpret_cast<const std::uint8_t*>(file.data()));
    EXPECT_GE(infoBytes, static_cast<int>(tag + 36));
    EXPECT_EQ(file[1] & 0xFE, audioHeader[1] & 0xFE); // version, layer
    EXPECT_EQ(file[2] & 0x0C, audioHeader[2] & 0x0C); // sample rate
    EXPECT_EQ(file[3] & 0xC0, audioHeader[3] & 0xC0); // channel mode
    const auto stored = static_cast<std::uint16_t>(
        (static_cast<unsigned char>(file[tag + 34]) << 8) | static_cast<unsigned char>(file[tag + 35]));
    EXPECT_EQ(stored, crc16(file.substr(0, tag + 34)));
}

struct SourceCase {
    const char* name;
    int channels; // of the WAV
    std::vector<std::string> encoder; // program and options before input and output
    bool id3 = false; // an ID3v2 tag before the frames and an ID3v1 after them
};

const SourceCase Sources[] = {
    { "cbr128_joint", 2, { "lame", "--quiet", "-b", "128" } },
    { "cbr320", 2, { "lame", "--quiet", "-b", "320" } },
    { "vbr", 2, { "lame", "--quiet", "-V", "2" } },
    { "crc_protected", 2, { "lame", "--quiet", "-p", "-b", "160" } },
    { "plain_stereo", 2, { "lame", "--quiet", "-m", "s", "-b", "192" } },
    { "mono", 1, { "lame", "--quiet", "-m", "m", "-b", "64" } },
    { "mpeg2_22k", 2, { "lame", "--quiet", "--resample", "22.05", "-b", "48" } },
    // Frames too small for their reservoir: it reaches back further than
    // the tag's delay can skip.
    { "low_bitrate", 1, { "lame", "--quiet", "--resample", "44.1", "-b", "32" } },
    { "mpeg25_8k", 1, { "lame", "--quiet", "--resample", "8", "-b", "16" } },
    // No Xing/LAME tag: the decoder's own delay is part of the time line.
    { "untagged", 2, { "lame", "--quiet", "-t", "-b", "128" } },
    { "tags", 2,
        { "lame", "--quiet", "-b", "128", "--tt", "Tagged", "--add-id3v2", "--pad-id3v2-size", "300" },
        true },
    // FFmpeg's muxer writes its own tag (encoder name Lavc).
    { "ffmpeg_lame", 2, { "ffmpeg", "-c:a", "libmp3lame", "-b:a", "96k" } },
    { "ffmpeg_shine", 2, { "ffmpeg", "-c:a", "libshine", "-b:a", "128k" } },
};

std::string makeSource(const zvtest::TempDir& dir, const SourceCase& c)
{
    const std::string wav = dir.file("source.wav");
    zvtest::writeWav(wav, busySignal(c.channels));
    const std::string mp3 = dir.file(std::string(c.name) + ".mp3");
    if (c.encoder.front() == "ffmpeg") {
        zvtest::makeWithFfmpeg(wav, { c.encoder.begin() + 1, c.encoder.end() }, mp3);
        return mp3;
    }
    std::vector<std::string> argv = c.encoder;
    argv.push_back(wav);
    argv.push_back(mp3);
    const auto r = zvtest::runCommand(argv);
    if (r.exitCode != 0)
        throw std::runtime_error("lame failed: " + r.err);
    return mp3;
}

class LosslessMp3Test : public testing::TestWithParam<SourceCase> { };

TEST_P(LosslessMp3Test, DecodersOutputTheSourcesSamplesOfTheSegment)
{
    const SourceCase& c = GetParam();
    zvtest::TempDir dir;
    const std::string source = makeSource(dir, c);
    const std::string bytes = readFile(source);
    if (c.id3) {
        ASSERT_EQ(bytes.substr(0, 3), "ID3");
        ASSERT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
    }
    ASSERT_EQ(ze::losslessKind(source), ze::LosslessKind::Mp3);

    const ze::UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    const std::optional<ze::Mp3Index> index = ze::Mp3Index::build(fd.get());
    ASSERT_TRUE(index);
    const std::int64_t length = index->lengthFrames();
    const std::int64_t perFrame = index->samplesPerFrame();
    const std::int64_t lead = index->leadingSkip();
    // The first output sample of the index's frame.
    const auto frameStart
        = [&](std::int64_t frame) { return std::max<std::int64_t>(0, frame * perFrame - lead); };

    const std::vector<std::int16_t> ffmpegSource = zvtest::pcm16WithFfmpeg(source);
    const std::vector<std::int16_t> engineSource = zvtest::pcm16WithEngine(source);
    const int channels = c.channels;
    ASSERT_EQ(ffmpegSource.size(), static_cast<std::size_t>(length * channels));
    ASSERT_EQ(engineSource.size(), ffmpegSource.size());

    struct Cut {
        const char* name;
        std::int64_t start;
        std::int64_t end;
        // FFmpeg's decoder forgets what it still has to skip at the start
        // when the packet that ends the segment arrives (it takes that
        // packet's skip count instead): a segment within one decoded frame
        // comes out too long. Checked with our engine alone.
        bool ffmpegTrims = true;
    };
    const Cut cuts[] = {
        { "mid-frame", length * 37 / 100, length * 71 / 100 },
        { "frame boundaries", frameStart(20), frameStart(40) },
        { "the first frame", 0, 700 },
        { "from the first frame on", 300, length / 2 },
        { "the last frame", length - 2000, length },
        { "one sample", length / 2, length / 2 + 1, false },
        { "the whole file", 0, length },
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const std::string output = dir.file("cut.mp3");
        ASSERT_TRUE(ze::cutLossless(source, output, cut.start, cut.end)) << ze::lastError();
        const auto want = [&](const std::vector<std::int16_t>& whole) {
            return std::vector<std::int16_t>(
                whole.begin() + cut.start * channels, whole.begin() + cut.end * channels);
        };
        if (cut.ffmpegTrims)
            EXPECT_EQ(difference(zvtest::pcm16WithFfmpeg(output), want(ffmpegSource), channels), "");
        EXPECT_EQ(difference(zvtest::pcm16WithEngine(output), want(engineSource), channels), "");

        // After the Info frame and any silent frames: the source's bytes.
        const std::string copy = readFile(output);
        const ze::UniqueFd outFd(::open(output.c_str(), O_RDONLY | O_CLOEXEC));
        const std::optional<ze::Mp3Index> copied = ze::Mp3Index::build(outFd.get());
        ASSERT_TRUE(copied);
        std::size_t firstCopied = 0;
        while (firstCopied < copied->frameCount()
            && copy.compare(copied->frameOffset(firstCopied) + 4, 9, std::string(9, '\0')) == 0)
            ++firstCopied;
        ASSERT_LT(firstCopied, copied->frameCount());
        EXPECT_NE(bytes.find(copy.substr(copied->frameOffset(firstCopied))), std::string::npos);
        EXPECT_EQ(copied->lengthFrames(), cut.end - cut.start);
        expectSoundInfoFrame(copy, copy.substr(copied->frameOffset(0), 4));
        EXPECT_EQ(copy.find("TAG"), std::string::npos);
        EXPECT_EQ(copy.find("ID3"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, LosslessMp3Test, testing::ValuesIn(Sources),
    [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

} // namespace
