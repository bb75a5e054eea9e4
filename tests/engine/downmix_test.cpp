/*
 * Tests StereoDownmix, which turns a list of channel positions into per-channel left and right
 * gains and applies them to interleaved 16-bit frames. A parameterised table compares the gains
 * for several layouts with expected values and checks that each side's sum stays at or below one.
 * A second test checks that channelPositions reads positions from a native mask, from a custom
 * map, or gives AV_CHAN_NONE for an unspecified order. A third feeds full-scale and single-channel
 * frames through apply to check for wrapping and exact rounding.
 */
#include "engine/decoding/downmix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace zv::engine;

// 1/sqrt(2), the amplitude of -3 dB, which the expected gains use for centre, surround, back and
// unknown channels.
constexpr float Minus3Db = 0.70710678f;

struct LayoutCase {
    const char* name;
    std::vector<AVChannel> positions;
    // Expected gains after the scaling, per channel.
    std::vector<StereoGains> gains;
};

// Lets gtest name a failing parameter by its name instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class DownmixTable : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(DownmixTable, GainsFollowThePositionsAndEachSideAddsUpToAtMostOne)
{
    const LayoutCase& c = GetParam();
    const StereoDownmix downmix(c.positions);
    // Stops the test if the channel count differs from the number of expected gains, so the loop
    // compares only matching entries.
    ASSERT_EQ(downmix.inputChannels(), static_cast<int>(c.gains.size()));
    float left = 0, right = 0;
    for (std::size_t i = 0; i < c.gains.size(); ++i) {
        SCOPED_TRACE("channel " + std::to_string(i));
        EXPECT_NEAR(downmix.gains()[i].left, c.gains[i].left, 1e-4);
        EXPECT_NEAR(downmix.gains()[i].right, c.gains[i].right, 1e-4);
        left += downmix.gains()[i].left;
        right += downmix.gains()[i].right;
    }
    // If the sum stays at or below one, full scale on every channel cannot overflow a side. The
    // epsilon absorbs float rounding in the normalisation.
    EXPECT_LE(left, 1.0f + 1e-6f);
    EXPECT_LE(right, 1.0f + 1e-6f);
}

// 5.1: each side is front + centre/-3 dB + surround/-3 dB = 2.414, scaled to 1.
constexpr float Front51 = 1.0f / (1.0f + 2 * Minus3Db);
// Front51 is 1/2.4142, about 0.4142, and Other51 is about 0.2929. Each side then sums to 0.4142 +
// 0.2929 + 0.2929 = 1.
constexpr float Other51 = Minus3Db * Front51;

// The name generator labels each instance with the case's name, for example
// Layouts/DownmixTable.…/five_point_one.
INSTANTIATE_TEST_SUITE_P(Layouts, DownmixTable,
    ::testing::Values(LayoutCase { "five_point_one",
                          { AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_FRONT_CENTER,
                              AV_CHAN_LOW_FREQUENCY, AV_CHAN_SIDE_LEFT, AV_CHAN_SIDE_RIGHT },
                          { { Front51, 0 }, { 0, Front51 }, { Other51, Other51 }, { 0, 0 }, { Other51, 0 },
                              { 0, Other51 } } },
        LayoutCase { "five_point_one_back",
            { AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_FRONT_CENTER, AV_CHAN_LOW_FREQUENCY,
                AV_CHAN_BACK_LEFT, AV_CHAN_BACK_RIGHT },
            { { Front51, 0 }, { 0, Front51 }, { Other51, Other51 }, { 0, 0 }, { Other51, 0 },
                { 0, Other51 } } },
        // Nothing to scale: the LFE is dropped and the fronts stay whole.
        LayoutCase { "two_point_one", { AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_LOW_FREQUENCY },
            { { 1, 0 }, { 0, 1 }, { 0, 0 } } },
        // A back centre goes -3 dB into each surround, -6 dB into each side.
        LayoutCase { "three_point_zero_back",
            { AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_BACK_CENTER },
            { { 1 / 1.5f, 0 }, { 0, 1 / 1.5f }, { 0.5f / 1.5f, 0.5f / 1.5f } } },
        // FFmpeg's resampler refuses a layout that is not symmetric.
        LayoutCase { "asymmetric", { AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_BACK_LEFT },
            { { 1 / (1 + Minus3Db), 0 }, { 0, 1 / (1 + Minus3Db) }, { Minus3Db / (1 + Minus3Db), 0 } } },
        // Unknown positions go into both sides at -3 dB.
        LayoutCase { "unknown", { AV_CHAN_NONE, AV_CHAN_NONE, AV_CHAN_NONE },
            { { 1 / 3.0f, 1 / 3.0f }, { 1 / 3.0f, 1 / 3.0f }, { 1 / 3.0f, 1 / 3.0f } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StereoDownmix, PositionsComeFromTheMaskOrTheMap)
{
    AVChannelLayout native {};
    // In native order the positions come from the mask's set bits, lowest bit first.
    native.order = AV_CHANNEL_ORDER_NATIVE;
    native.nb_channels = 3;
    native.u.mask = AV_CH_FRONT_LEFT | AV_CH_FRONT_RIGHT | AV_CH_LOW_FREQUENCY;
    EXPECT_EQ(channelPositions(native),
        (std::vector<AVChannel> { AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_LOW_FREQUENCY }));

    // In custom order the positions follow the map as given, without sorting.
    AVChannelCustom map[] = { { AV_CHAN_LOW_FREQUENCY, {}, nullptr }, { AV_CHAN_FRONT_RIGHT, {}, nullptr },
        { AV_CHAN_FRONT_LEFT, {}, nullptr } };
    AVChannelLayout custom {};
    custom.order = AV_CHANNEL_ORDER_CUSTOM;
    custom.nb_channels = 3;
    custom.u.map = map;
    EXPECT_EQ(channelPositions(custom),
        (std::vector<AVChannel> { AV_CHAN_LOW_FREQUENCY, AV_CHAN_FRONT_RIGHT, AV_CHAN_FRONT_LEFT }));

    AVChannelLayout unspecified {};
    // With no order there are no positions: the result is one AV_CHAN_NONE per channel.
    unspecified.order = AV_CHANNEL_ORDER_UNSPEC;
    unspecified.nb_channels = 4;
    EXPECT_EQ(channelPositions(unspecified), std::vector<AVChannel>(4, AV_CHAN_NONE));
}

TEST(StereoDownmix, MixesEachFrameAndCannotWrapAtFullScale)
{
    // 7.1 plus the height and bottom channels of 22.2: 24 channels.
    std::vector<AVChannel> positions;
    for (int bit = 0; bit <= AV_CHAN_TOP_BACK_RIGHT; ++bit)
        positions.push_back(static_cast<AVChannel>(bit));
    for (int bit = AV_CHAN_LOW_FREQUENCY_2; bit <= AV_CHAN_BOTTOM_FRONT_RIGHT; ++bit)
        positions.push_back(static_cast<AVChannel>(bit));
    const StereoDownmix downmix(positions);
    const auto channels = static_cast<std::size_t>(downmix.inputChannels());
    // Both int16 extremes are tested. A side whose gains summed above one would wrap to the
    // opposite sign, while a sum well below one would fall under the 32000 floor.
    for (const std::int16_t full : { std::int16_t { 32767 }, std::int16_t { -32768 } }) {
        // Three frames with every channel at full scale. The output holds three stereo frames, so
        // six samples.
        const std::vector<std::int16_t> in(channels * 3, full);
        std::vector<std::int16_t> out(6, 0);
        downmix.apply(in.data(), 3, out.data());
        for (const std::int16_t sample : out) {
            EXPECT_EQ(sample > 0, full > 0) << "wrapped: " << sample << " from " << full;
            EXPECT_GE(std::abs(static_cast<int>(sample)), 32000);
        }
    }

    // FL FR FC: one frame of each alone, then all together.
    const StereoDownmix front({ AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_FRONT_CENTER });
    // Four frames: FL alone, FR alone, FC alone, then FL 1000 with FR -1000.
    const std::int16_t in[] = { 10000, 0, 0, 0, 10000, 0, 0, 0, 10000, 1000, -1000, 0 };
    std::int16_t out[8] = {};
    front.apply(in, 4, out);
    // Each side is front plus centre at -3 dB, 1.7071, so the scale is about 0.5858. That gives
    // fronts = lround(5857.86) = 5858, centre = lround(4142.14) = 4142, and ±586 for the last
    // frame.
    const float scale = 1.0f / (1.0f + Minus3Db);
    const int fronts = static_cast<int>(std::lround(10000 * scale));
    const int centre = static_cast<int>(std::lround(10000 * Minus3Db * scale));
    EXPECT_EQ((std::vector<int>(out, out + 8)),
        (std::vector<int> { fronts, 0, 0, fronts, centre, centre, static_cast<int>(std::lround(1000 * scale)),
            static_cast<int>(std::lround(-1000 * scale)) }));
}

} // namespace
