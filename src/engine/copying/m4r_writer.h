#pragma once
// A small MP4 writer for iPhone ringtones: one AAC track whose packets are
// copied as they are, and an edit list that tells decoders which of the
// decoded samples to output.

#include <cstdint>
#include <vector>

namespace zv::engine {

struct AacTrack {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::uint8_t> audioSpecificConfig;
    std::vector<std::uint8_t> data; // the packets, back to back
    std::vector<std::uint32_t> sizes; // of each packet, 1024 samples each
    std::int64_t skip = 0; // decoded samples before the first one output
    std::int64_t length = 0; // samples output
};

// Writes track as an MP4 of brand "M4A " (as iTunes writes ringtones) to out,
// open for writing at its start. False with errno set when writing fails, or
// with EFBIG when the track is too large for 32-bit offsets.
bool writeM4r(int out, const AacTrack& track);

} // namespace zv::engine
