#pragma once
// An effect running inside a channel's data path. Called with the channel's
// lock held, on whichever thread pulls the channel's data.

#include <cstddef>

namespace zv::engine {

class Effect {
public:
    virtual ~Effect() = default;
    // samples: interleaved, nominal range -1..1, may exceed it between effects.
    virtual void process(float* samples, std::size_t frames, int channels, int rate) = 0;
    // An effect that looks ahead gives out its sound this many frames late.
    // The channel reads that much further ahead and drops the frames the
    // effect gives out before its first, and at the source's end feeds it
    // silence for its last: what leaves the channel stays on its time line.
    virtual std::size_t latencyFrames(int /*rate*/) const { return 0; }
    // The channel moved: forget the sound before it.
    virtual void reset() { }
};

} // namespace zv::engine
