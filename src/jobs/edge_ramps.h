#pragma once
// Short ramps at the edges of a played or written segment, so that a cut in
// the middle of a loud passage starts and ends without a click: its first
// EdgeRampMs rise from silence and its last EdgeRampMs fall to it. An edge
// that fades needs no ramp, and sample-exact copies want none.
//
// Set up on the GUI thread (or the CLI's one thread); the out ramp's sync
// runs where the engine fires it and touches only the channel or its effect.

#include "engine/engine.h"

#include <cstdint>

inline constexpr std::uint32_t EdgeRampMs = 3;

// Which edges of one play or cut ramp.
struct TEdgeRamps {
    bool In = false;
    bool Out = false;
};

// A playable channel positioned at fromBytes that is to play up to endBytes
// (on the source's time line for a tempo stream): the in ramp moves its
// volume attribute from 0 to 1 now, the out ramp from where it stands to 0 by
// a position sync. Returns that sync, which stays until the caller removes
// it, or 0.
zv::engine::Handle RampPlayedEdges(
    zv::engine::Handle channel, std::uint64_t fromBytes, std::uint64_t endBytes, TEdgeRamps edges);

// A decode channel positioned at fromBytes of which the caller reads
// outputBytes (after any tempo change): a volume effect that runs after every
// other effect ramps the edges. The effect and its sync go with the channel.
// Without them (the engine refused the effect) the edges stay as they are.
void RampDecodedEdges(
    zv::engine::Handle channel, std::uint64_t fromBytes, std::uint64_t outputBytes, TEdgeRamps edges);
