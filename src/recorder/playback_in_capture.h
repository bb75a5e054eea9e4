#pragma once
// Where a playing channel stands against a capture: the capture's frame at
// which the channel's start was handed to the output, from the capture's
// timing and the channel's heard position read at one moment, with the sound
// server's figures for the latencies. What is played sounds at the input
// that much later again as the sound takes from the output to the input.
//
// Any thread but the output's; asks the sound server, a few milliseconds.

#include "engine/engine.h"

#include <cstdint>
#include <optional>

struct TPlaybackInCapture {
    std::int64_t HandedFrame = 0; // in capture frames
    std::int64_t Position = 0; // the channel's frames handed to the output so far
    double OutputLatency = -1; // the server's figures in seconds; -1 unknown
    double InputLatency = -1;
};

// None while the channel has not yet sounded a little (the output's figures
// settle as its stream starts), or when either handle is gone.
std::optional<TPlaybackInCapture> MeasurePlaybackInCapture(
    zv::engine::Handle capture, zv::engine::Handle player);
