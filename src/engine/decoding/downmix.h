#pragma once
// The down-mix of a source of more than two channels to stereo. A file
// stream delivers at most two channels, so that every consumer of its PCM
// (tempo stream, effects, encoders, playback) takes it as it is: ringtones
// are stereo, and lame takes at most two channels.
//
// The standard down-mix (ITU-R BS.775, as FFmpeg's own), by each channel's
// position: left and right (and the fronts beside them) at full level,
// centre and surrounds at -3 dB, height and bottom channels as surrounds, a
// centre other than the front centre (back, overhead) at -3 dB into each
// surround (so -6 dB into each side), LFE dropped. A channel of unknown
// position goes into both sides at -3 dB. The gains are
// then scaled so that each side's add up to at most 1: the sum never exceeds
// full scale, so it cannot clip or wrap (5.1 comes out 7.7 dB quieter than
// its front channels, as FFmpeg's 16-bit down-mix does).
//
// Pure computation; any thread.

#include "engine/libraries/ffmpeg_library.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv::engine {

struct StereoGains {
    float left = 0.0f;
    float right = 0.0f;
};

// The gains of one channel by its position, before the scaling.
StereoGains downmixGains(AVChannel position);

// The position of each channel of a layout: from its mask (native order) or
// its map (custom order); AV_CHAN_NONE for each channel of any other order.
std::vector<AVChannel> channelPositions(const AVChannelLayout& layout);

class StereoDownmix {
public:
    // positions: of each input channel, in the order of the samples.
    explicit StereoDownmix(const std::vector<AVChannel>& positions);

    int inputChannels() const { return static_cast<int>(m_gains.size()); }
    // The scaled gains, one per input channel.
    const std::vector<StereoGains>& gains() const { return m_gains; }

    // in: frames x inputChannels() interleaved samples; out: frames x 2.
    void apply(const std::int16_t* in, std::size_t frames, std::int16_t* out) const;

private:
    std::vector<StereoGains> m_gains;
};

} // namespace zv::engine
