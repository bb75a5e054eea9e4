#pragma once
// The levels of a file stream for drawing it (channelGetLevels): the time
// line cut into equal spans, the peak of each handed on in order as the spans
// fill (LevelCollector). A file is decoded in full, except a long MP3 read
// through its index: that one is sketched from runs spread over it, so the
// time it takes stays bounded.
//
// Runs on the caller's thread, with the stream's channel locked.

#include "engine/decoding/file_stream.h"
#include "engine/engine.h"

#include <cstddef>

namespace zv::engine {

// stream: a decode channel. Leaves it at position 0. False when decoding
// fails (the error is recorded); true also when deliver asked to stop.
bool sketchLevels(FileStream& stream, std::size_t spans, const LevelsCallback& deliver);

} // namespace zv::engine
