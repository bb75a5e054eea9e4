/*
 * Reads a Layer III frame's layout from its header bits. The version bit picks one or two granules
 * and the channel mode picks mono; together they fix the side information's size. From that follow
 * where the main data area starts and where the reservoir pointer sits.
 */
#include "engine/copying/mp3_frame_layout.h"

namespace zv::engine {

bool isLowSamplingFrame(const std::uint8_t* header)
{
    return (header[1] & 0x08) == 0;
}

int sideInfoBytes(const std::uint8_t* header)
{
    const bool mono = (header[3] & 0xC0) == 0xC0;
    if (isLowSamplingFrame(header))
        return mono ? 9 : 17;
    return mono ? 17 : 32;
}

int mainDataOffset(const std::uint8_t* header)
{
    const bool crc = (header[1] & 0x01) == 0;
    return 4 + (crc ? 2 : 0) + sideInfoBytes(header);
}

int mainDataBegin(const std::uint8_t* frame)
{
    const std::uint8_t* side = frame + mainDataOffset(frame) - sideInfoBytes(frame);
    // Nine bits in MPEG-1, eight in the others.
    if (isLowSamplingFrame(frame))
        return side[0];
    return (side[0] << 1) | (side[1] >> 7);
}

} // namespace zv::engine
