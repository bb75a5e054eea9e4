/*
 * Turns a channel layout into stereo gains and applies them to interleaved 16-bit samples.
 * channelPositions yields one position per channel. StereoDownmix's constructor looks up each
 * position's gains through downmixGains, then scales every gain by one common factor. apply mixes
 * each input frame into two output samples using those fixed gains.
 */
#include "engine/decoding/downmix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zv::engine {
namespace {

// This is 1/√2, about 0.7071, the amplitude factor for -3 dB; its square, 0.5, is -6 dB.
constexpr float Minus3Db = static_cast<float>(std::numbers::sqrt2 / 2);

} // namespace

StereoGains downmixGains(AVChannel position)
{
    switch (position) {
    case AV_CHAN_FRONT_LEFT:
    case AV_CHAN_FRONT_LEFT_OF_CENTER:
    case AV_CHAN_WIDE_LEFT:
    case AV_CHAN_STEREO_LEFT:
        return { 1.0f, 0.0f };
    case AV_CHAN_FRONT_RIGHT:
    case AV_CHAN_FRONT_RIGHT_OF_CENTER:
    case AV_CHAN_WIDE_RIGHT:
    case AV_CHAN_STEREO_RIGHT:
        return { 0.0f, 1.0f };
    case AV_CHAN_FRONT_CENTER:
        return { Minus3Db, Minus3Db };
    case AV_CHAN_BACK_LEFT:
    case AV_CHAN_SIDE_LEFT:
    case AV_CHAN_SURROUND_DIRECT_LEFT:
    case AV_CHAN_TOP_FRONT_LEFT:
    case AV_CHAN_TOP_BACK_LEFT:
    case AV_CHAN_TOP_SIDE_LEFT:
    case AV_CHAN_BOTTOM_FRONT_LEFT:
        return { Minus3Db, 0.0f };
    case AV_CHAN_BACK_RIGHT:
    case AV_CHAN_SIDE_RIGHT:
    case AV_CHAN_SURROUND_DIRECT_RIGHT:
    case AV_CHAN_TOP_FRONT_RIGHT:
    case AV_CHAN_TOP_BACK_RIGHT:
    case AV_CHAN_TOP_SIDE_RIGHT:
    case AV_CHAN_BOTTOM_FRONT_RIGHT:
        return { 0.0f, Minus3Db };
    case AV_CHAN_BACK_CENTER:
    case AV_CHAN_TOP_CENTER:
    case AV_CHAN_TOP_FRONT_CENTER:
    case AV_CHAN_TOP_BACK_CENTER:
    case AV_CHAN_BOTTOM_FRONT_CENTER:
        return { Minus3Db * Minus3Db, Minus3Db * Minus3Db };
    case AV_CHAN_LOW_FREQUENCY:
    case AV_CHAN_LOW_FREQUENCY_2:
    case AV_CHAN_UNUSED:
        return { 0.0f, 0.0f };
    default:
        // This catches every position not listed above, including AV_CHAN_NONE from an unknown
        // layout order.
        return { Minus3Db, Minus3Db };
    }
}

std::vector<AVChannel> channelPositions(const AVChannelLayout& layout)
{
    // A negative channel count is treated as zero, which gives an empty vector.
    const auto count = static_cast<std::size_t>(std::max(layout.nb_channels, 0));
    std::vector<AVChannel> positions;
    positions.reserve(count);
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
        // In native order the channels are the set bits of the mask, taken in ascending bit order,
        // which is also the AVChannel value order. The loop stops once count positions are found.
        for (int bit = 0; bit < 64 && positions.size() < count; ++bit) {
            if (layout.u.mask & (std::uint64_t { 1 } << bit))
                positions.push_back(static_cast<AVChannel>(bit));
        }
    } else if (layout.order == AV_CHANNEL_ORDER_CUSTOM && layout.u.map) {
        for (std::size_t i = 0; i < count; ++i)
            positions.push_back(layout.u.map[i].id);
    }
    // This pads with AV_CHAN_NONE when the mask has fewer set bits than nb_channels or the map is
    // null.
    positions.resize(count, AV_CHAN_NONE);
    return positions;
}

StereoDownmix::StereoDownmix(const std::vector<AVChannel>& positions)
{
    float left = 0.0f;
    float right = 0.0f;
    for (const AVChannel position : positions) {
        const StereoGains gains = downmixGains(position);
        m_gains.push_back(gains);
        left += gains.left;
        right += gains.right;
    }
    // The scale comes from the larger side sum, with a floor of 1, so a mix is never boosted. For
    // 5.1 (FL FR FC LFE BL BR), left = 1 + 0.707 + 0 + 0.707 = 2.414, so scale = 0.414. For mono
    // front centre, the sums are 0.707, so scale = 1.
    const float scale = 1.0f / std::max({ left, right, 1.0f });
    for (StereoGains& gains : m_gains) {
        gains.left *= scale;
        gains.right *= scale;
    }
}

// Each frame reads channels input samples and writes two output samples. lround rounds halves away
// from zero.
void StereoDownmix::apply(const std::int16_t* in, std::size_t frames, std::int16_t* out) const
{
    const std::size_t channels = m_gains.size();
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) {
            const float sample = in[c];
            left += m_gains[c].left * sample;
            right += m_gains[c].right * sample;
        }
        // The gains add up to at most 1; the clamp only catches rounding.
        out[0] = static_cast<std::int16_t>(std::clamp(std::lround(left), -32768L, 32767L));
        out[1] = static_cast<std::int16_t>(std::clamp(std::lround(right), -32768L, 32767L));
        in += channels;
        out += 2;
    }
}

} // namespace zv::engine
