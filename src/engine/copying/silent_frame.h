#pragma once
// Layer III frames that decode as silence: side information of zeros, so
// every granule is empty and the whole main data area stays in the bit
// reservoir for the frames after it. They stand in front of copied frames:
// as the Info frame, as silence where a segment starts too near the file's
// start, and as the carrier of the reservoir bytes a copied frame reaches
// back to.

#include <array>
#include <cstdint>
#include <vector>

namespace zv::engine {

// A header for such a frame among audio frames whose header is audioHeader:
// the same version, sample rate and channel mode; no CRC, no padding; the
// smallest bit rate that leaves at least mainBytes after the side
// information.
std::array<std::uint8_t, 4> silentFrameHeader(const std::uint8_t* audioHeader, int mainBytes);
// The frame under header, its main data area ending in tail (zeros before).
// @pre tail fits the main data area.
std::vector<std::uint8_t> makeSilentFrame(
    const std::array<std::uint8_t, 4>& header, const std::vector<std::uint8_t>& tail = {});

} // namespace zv::engine
