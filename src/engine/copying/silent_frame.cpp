/*
 * Builds MP3 frames that carry no audio. silentFrameHeader copies an audio frame's header and
 * raises the bit rate index until the frame is large enough. makeSilentFrame zero-fills a frame of
 * that size, with the header in front and the given bytes at its very end, where a following
 * frame's main data begin counts back from.
 */
#include "engine/copying/silent_frame.h"

#include "engine/copying/mp3_frame_layout.h"
#include "engine/decoding/mp3_index.h"

#include <algorithm>

namespace zv::engine {

std::array<std::uint8_t, 4> silentFrameHeader(const std::uint8_t* audioHeader, int mainBytes)
{
    std::array<std::uint8_t, 4> header { audioHeader[0], audioHeader[1], audioHeader[2], audioHeader[3] };
    header[1] |= 0x01; // no CRC
    header[3] &= 0xCF; // no mode extension: an empty frame needs none
    const int needed = 4 + sideInfoBytes(header.data()) + mainBytes;
    // Tries indices 1 to 14 in rising order, stopping at the first frame large enough; when none
    // is, index 14 remains.
    for (int index = 1; index < 15; ++index) {
        // Keeps the sample rate and the private bit.
        header[2] = static_cast<std::uint8_t>((index << 4) | (audioHeader[2] & 0x0D));
        if (Mp3Index::frameBytesAt(header.data()) >= needed)
            break;
    }
    return header;
}

std::vector<std::uint8_t> makeSilentFrame(
    const std::array<std::uint8_t, 4>& header, const std::vector<std::uint8_t>& tail)
{
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(Mp3Index::frameBytesAt(header.data())), 0);
    std::copy(header.begin(), header.end(), frame.begin());
    std::copy(tail.begin(), tail.end(), frame.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return frame;
}

} // namespace zv::engine
