#pragma once
// Where a Layer III frame keeps its parts, read from the four header bytes
// and the side information: what a copy needs to know about the bit
// reservoir. Frame sizes come from Mp3Index.

#include <cstddef>
#include <cstdint>

namespace zv::engine {

// MPEG-2 and 2.5 (low sampling frequencies): one granule per frame.
bool isLowSamplingFrame(const std::uint8_t* header);
// Bytes of side information after the header (and its CRC, if any).
int sideInfoBytes(const std::uint8_t* header);
// Bytes before the main data area: header, CRC and side information.
int mainDataOffset(const std::uint8_t* header);
// How many bytes before its own main data area a frame's main data begins:
// the part held in earlier frames' main data areas.
// @pre frame holds at least mainDataOffset(frame) bytes.
int mainDataBegin(const std::uint8_t* frame);

} // namespace zv::engine
