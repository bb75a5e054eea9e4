/*
 * Reads the capture's timing and rate, then the player's position, and turns the player's handed
 * position from bytes into seconds and then into capture frames, which it subtracts from the
 * capture's current frame.
 */
#include "recorder/playback_in_capture.h"

#include <cmath>

namespace ze = zv::engine;

namespace {

constexpr double SettleSeconds = 0.05;

} // namespace

std::optional<TPlaybackInCapture> MeasurePlaybackInCapture(ze::Handle capture, ze::Handle player)
{
    ze::RecordTiming timing;
    ze::ChannelInfo info;
    if (!ze::recordGetTiming(capture, timing) || !ze::channelGetInfo(capture, info))
        return std::nullopt;
    // Read at once after the capture's figures, so both belong to one moment.
    const std::uint64_t handed = ze::channelGetPosition(player);
    if (handed == ze::NoPosition)
        return std::nullopt;
    const double seconds = ze::channelBytes2Seconds(player, handed);
    if (seconds < SettleSeconds)
        return std::nullopt;
    // For example, at a rate of 48000 Hz, 0.5 s played gives a Position of 24000, and a nowFrame
    // of 100000 gives a HandedFrame of 76000.
    const std::int64_t position = std::llround(seconds * info.rate);
    return TPlaybackInCapture { timing.nowFrame - position, position };
}
