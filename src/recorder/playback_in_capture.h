#pragma once
// Where a channel the output (SDL) plays stands against a capture without a
// sound server: the capture's frame at which the channel's start was handed
// to the output, from the frames captured and the channel's heard position
// read at one moment. What is played sounds at the input that much later
// again as the sound takes from the output to the input, which only a
// calibration tells.
//
// Any thread but the output's.

#include "engine/engine.h"

#include <cstdint>
#include <optional>

struct TPlaybackInCapture {
    std::int64_t HandedFrame = 0; // in capture frames
    std::int64_t Position = 0; // the channel's frames handed to the output so far
};

// None while the channel has not yet sounded a little (the output settles as
// its stream starts), or when either handle is gone.
std::optional<TPlaybackInCapture> MeasurePlaybackInCapture(
    zv::engine::Handle capture, zv::engine::Handle player);
