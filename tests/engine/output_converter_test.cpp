/*
 * Checks OutputConverter, which turns interleaved 16-bit input of some channel count and rate into
 * interleaved stereo float output at a target rate. One test feeds steady frames at equal rates
 * and reads back one output frame to see how mono, stereo and 5.1 map onto two sides. The other
 * resamples 48 kHz to 44.1 kHz block by block and checks that an impulse keeps its place on the
 * time line.
 */
#include "engine/mixing/output_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using zv::engine::OutputConverter;

struct Stereo {
    float left;
    float right;
};

// Converts a steady signal of frame at the output's rate and returns one
// frame of the result, well inside it.
Stereo steadily(const std::vector<std::int16_t>& frame, std::size_t* outFrames = nullptr)
{
    // At equal rates, 256 frames in should give 256 frames out. If fewer than 201 come out, NAN is
    // returned, and it fails every comparison.
    const int channels = static_cast<int>(frame.size());
    OutputConverter converter(44100, channels, 44100);
    std::vector<std::int16_t> in;
    for (int i = 0; i < 256; ++i)
        in.insert(in.end(), frame.begin(), frame.end());
    std::vector<float> out;
    EXPECT_TRUE(converter.convert(in.data(), 256, out));
    converter.flush(out);
    if (outFrames)
        *outFrames = out.size() / 2;
    if (out.size() < 2 * 201)
        return { NAN, NAN };
    return { out[2 * 200], out[2 * 200 + 1] };
}

TEST(OutputConverter, MapsChannelsToStereo)
{
    std::size_t frames = 0;
    const Stereo mono = steadily({ 8192 }, &frames);
    // 8192 / 32768 = 0.25 exactly, so mono is neither split nor attenuated.
    EXPECT_EQ(mono.left, 0.25f) << "mono goes to both sides at full level";
    EXPECT_EQ(mono.right, 0.25f);
    EXPECT_EQ(frames, 256u);
    const Stereo stereo = steadily({ 8192, -4096 }, &frames);
    EXPECT_EQ(stereo.left, 0.25f);
    EXPECT_EQ(stereo.right, -0.125f);
    EXPECT_EQ(frames, 256u);

    // 5.1: front left, front right, centre, LFE, surround left and right.
    const Stereo frontLeft = steadily({ 8192, 0, 0, 0, 0, 0 });
    const Stereo centre = steadily({ 0, 0, 8192, 0, 0, 0 });
    const Stereo surroundRight = steadily({ 0, 0, 0, 0, 0, 8192 });
    EXPECT_GT(frontLeft.left, 0.1f);
    EXPECT_EQ(frontLeft.right, 0.0f);
    EXPECT_FLOAT_EQ(centre.left, centre.right);
    EXPECT_NEAR(centre.left / frontLeft.left, 1.0 / std::numbers::sqrt2, 0.01)
        << "the centre at -3 dB on both sides";
    EXPECT_EQ(surroundRight.left, 0.0f);
    EXPECT_GT(surroundRight.right, 0.1f);
}

TEST(OutputConverter, ResampledFramesStandForTheInputTimeLine)
{
    // An impulse at input frame 4800 of 48 kHz lands at output frame 4410.
    OutputConverter converter(48000, 2, 44100);
    // 9600 frames at 48 kHz is 0.2 s, which is 8820 frames at 44.1 kHz. The impulse at frame 4800
    // maps to 4800 * 44100 / 48000 = 4410.
    std::vector<std::int16_t> in(2 * 9600, 0);
    in[2 * 4800] = in[2 * 4800 + 1] = 30000;
    std::vector<float> out;
    // The input is fed in 480-frame blocks, so the resampler's state has to carry across convert
    // calls.
    for (int at = 0; at < 9600; at += 480)
        ASSERT_TRUE(converter.convert(in.data() + 2 * at, 480, out));
    converter.flush(out);
    EXPECT_EQ(out.size(), 2u * 8820);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
        if (std::fabs(out[2 * i]) > std::fabs(out[2 * peak]))
            peak = i;
    }
    EXPECT_EQ(peak, 4410u);
}

} // namespace
