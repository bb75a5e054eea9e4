#pragma once
// A segment of an MP3 copied without decoding: the source's Layer III frames
// byte for byte behind a fresh Info frame whose encoder delay and padding
// trim what decoders output to exactly the segment's samples.
//
// The copy starts early enough that the frames holding the segment's first
// sample decode as they do in the whole file: the frame before them (two in
// MPEG-2 and 2.5, whose frames hold one granule) restores the overlap of
// the decoder's transform and its filter bank, and the frames their bit
// reservoir reaches into come before that. Those lead-in frames decode
// wrongly and are trimmed by the delay. Where those frames reach back further
// than the tag's delay field can skip (a low bit rate after quiet frames), a
// silent frame carries the reservoir bytes instead. A segment at the very
// start of the file may need a silent frame in front (the decoder's own 529
// samples of delay do not fit before it otherwise); the source's first frame
// then decodes as it does after the file's start, from silence. A segment of
// a few frames gets more, behind or in front, trimmed in the same way: FFmpeg
// takes a file of fewer than seven frames for MP3 only by a weak guess.

#include "engine/decoding/mp3_index.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zv::engine {

struct Mp3SegmentPlan {
    std::size_t firstFrame = 0; // the index's frame copied first
    std::size_t endFrame = 0; // one past the last one copied
    int silentFrames = 0; // in front of the copy

    // The reservoir bytes the first copied frame reaches back to, for a
    // silent frame to carry; empty when the frames holding them are copied.
    std::vector<std::uint8_t> reservoir;
    int delay = 0;
    int padding = 0;
};

// Plans the segment [start, end) of the index's output samples. nullopt when
// the range is empty or beyond the end, the file is not Layer III, or it
// cannot be read.
std::optional<Mp3SegmentPlan> planMp3Segment(
    int fd, const Mp3Index& index, std::int64_t start, std::int64_t end);
// Writes the planned segment to out (open for writing at its start). False
// with errno set when reading or writing fails.
bool writeMp3Segment(int fd, const Mp3Index& index, const Mp3SegmentPlan& plan, int out);

} // namespace zv::engine
