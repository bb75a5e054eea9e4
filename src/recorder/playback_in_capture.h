#pragma once
// Where a playing channel stands against a capture: the capture's frame that
// arrived as the channel's start was handed to the output, from the
// capture's timing and the channel's heard position read at one moment, with
// the sound server's figures for the latencies. What is played is heard in
// the capture that much later again as the sound takes from the output to
// the input, and the input to the program: the output's and the input's
// latency by the server's figures, or a calibrated round trip that holds
// both (the server's figure for a capture may differ by some milliseconds
// from one capture to the next; the calibrated figure does not).
//
// Any thread but the output's; asks the sound server, a few milliseconds.

#include "engine/engine.h"

#include <cstdint>
#include <optional>

struct TPlaybackInCapture {
    std::int64_t HandedFrame = 0; // in capture frames
    std::int64_t Position = 0; // the channel's frames handed to the output so far
    // The server's figures in seconds, 0 where it tells none.
    double OutputLatency = 0;
    double InputLatency = 0;
};

// None while the channel has not yet sounded a little (the output's figures
// settle as its stream starts), or when either handle is gone.
std::optional<TPlaybackInCapture> MeasurePlaybackInCapture(
    zv::engine::Handle capture, zv::engine::Handle player);
