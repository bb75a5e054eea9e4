#pragma once
// The AAC packets of a segment, read through FFmpeg's demuxer from an MP4
// (M4A, M4R) or an ADTS file: the packet before the segment's first comes
// along, as the decoder's transform overlaps each packet with the one before,
// and the track's edit skips what it decodes before the segment. AAC LC only:
// its packets are 1024 samples each and need no more than that one before.
//
// Needs FFmpeg loaded (ffmpegLibrary()).

#include "engine/copying/m4r_writer.h"

#include <cstdint>

namespace zv::engine {

// True for a file whose audio stream is AAC LC.
bool isAacLcFile(int fd, std::int64_t start);
// Fills track with the segment [start, end) of the output samples of the file
// open on fd (FFmpeg sees it begin at byte start). Returns Ok, FileFormat
// (not AAC LC), FileOpen (reading failed) or BadPosition (an empty range, or
// one beyond the packets).
int readAacSegment(int fd, std::int64_t fileStart, std::int64_t start, std::int64_t end, AacTrack& track);

} // namespace zv::engine
