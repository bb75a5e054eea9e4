#include "jobs/edge_ramps.h"

namespace engine = zv::engine;

namespace {

// Source frames per output frame: a tempo stream's time line moves on by its
// rate ratio, any other channel's by one.
double TimeLineRatio(engine::Handle channel)
{
    const float ratio = engine::tempoGetRateRatio(channel);
    return ratio > 0 ? ratio : 1.0;
}

// The bytes of EdgeRampMs of output, counted on the channel's time line.
std::uint64_t RampBytes(engine::Handle channel, double ratio)
{
    const std::uint64_t bytes = engine::channelSeconds2Bytes(channel, EdgeRampMs / 1000.0 * ratio);
    return bytes == engine::NoPosition ? 0 : bytes;
}

} // namespace

engine::Handle RampPlayedEdges(
    engine::Handle channel, std::uint64_t fromBytes, std::uint64_t endBytes, TEdgeRamps edges)
{
    if (edges.In) {
        engine::channelSetAttribute(channel, engine::Attribute::Volume, 0.0f);
        engine::channelSlideAttribute(channel, engine::Attribute::Volume, 1.0f, EdgeRampMs);
    }
    if (!edges.Out)
        return 0;
    const std::uint64_t ramp = RampBytes(channel, TimeLineRatio(channel));
    const std::uint64_t start = endBytes > fromBytes + ramp ? endBytes - ramp : fromBytes;
    // Engine output thread, at the sample where playback passes start.
    return engine::channelSetSync(
        channel, engine::SyncType::Position, start, [](engine::Handle, engine::Handle c) {
            engine::channelSlideAttribute(c, engine::Attribute::Volume, 0.0f, EdgeRampMs);
        });
}

void RampDecodedEdges(
    engine::Handle channel, std::uint64_t fromBytes, std::uint64_t outputBytes, TEdgeRamps edges)
{
    if (!edges.In && !edges.Out)
        return;
    // Priority 0: after the equalizer and the gain, so nothing lifts the
    // edges again.
    const engine::Handle fx = engine::channelSetFx(channel, engine::EffectType::Volume, 0);
    if (fx == 0)
        return;
    if (edges.In) {
        engine::fxSetVolume(fx, 0.0f);
        engine::fxSlideVolume(fx, 1.0f, EdgeRampMs);
    }
    if (!edges.Out)
        return;
    const double ratio = TimeLineRatio(channel);
    const std::uint64_t ramp = RampBytes(channel, 1.0);
    // The sync counts on the channel's time line, which the output's bytes
    // move on by the ratio.
    const std::uint64_t start = outputBytes > ramp
        ? fromBytes + static_cast<std::uint64_t>(static_cast<double>(outputBytes - ramp) * ratio)
        : fromBytes;
    // The caller's thread, inside the read that reaches start.
    engine::channelSetSync(channel, engine::SyncType::Position, start,
        [fx](engine::Handle, engine::Handle) { engine::fxSlideVolume(fx, 0.0f, EdgeRampMs); });
}
