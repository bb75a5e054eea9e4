/*
 * Builds the Xing/Info frame inside a silent frame's main data area, right after the side
 * information: the tag fields big-endian, then the LAME tag. The tag's last two bytes hold a CRC
 * of everything before them, so every other field must be in place before that CRC is taken. Also
 * derives the 100-entry seek table from the frame offsets, and supplies the CRC-16 used for both
 * checksums.
 */
#include "engine/copying/info_frame.h"

#include "engine/copying/mp3_frame_layout.h"
#include "engine/copying/silent_frame.h"

#include <algorithm>
#include <cstring>

namespace zv::engine {
namespace {

// Xing or Info, flags, frames, bytes, seek table, quality, LAME tag.
constexpr int TagBytes = 4 + 4 + 4 + 4 + 100 + 4 + 36;
// The LAME tag's checksum covers the frame up to its last two bytes.
constexpr int LameTagBytes = 36;

// Fills from the last byte back, shifting value down eight bits each step: putBe(at, 0x123456, 3)
// writes 12 34 56.
void putBe(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<std::uint8_t>(value);
}

} // namespace

std::array<std::uint8_t, 4> infoFrameHeader(const std::uint8_t* audioHeader)
{
    // TagBytes is the main data the frame must hold, so the chosen bit rate is the smallest that
    // fits the tag.
    return silentFrameHeader(audioHeader, TagBytes);
}

std::vector<std::uint8_t> makeInfoFrame(
    const std::array<std::uint8_t, 4>& header, const InfoFrameFields& fields)
{
    std::vector<std::uint8_t> frame = makeSilentFrame(header);
    // silentFrameHeader clears the CRC flag, so the tag starts right after the header and side
    // information.
    std::uint8_t* p = frame.data() + 4 + sideInfoBytes(header.data());
    std::memcpy(p, fields.vbr ? "Xing" : "Info", 4);
    putBe(p + 4, 0x0F, 4); // frames, bytes, seek table, quality
    putBe(p + 8, fields.frames, 4);
    putBe(p + 12, fields.streamBytes, 4);
    std::copy(fields.toc.begin(), fields.toc.end(), p + 16);
    putBe(p + 116, 0, 4);

    std::uint8_t* lame = p + 120;
    std::memcpy(lame, fields.encoder.data(), fields.encoder.size());
    // Delay takes the upper 12 bits of the 24-bit field and padding the lower 12: delay 576 with
    // padding 1000 gives 0x2403E8.
    const auto delays
        = (static_cast<std::uint32_t>(fields.delay) << 12) | static_cast<std::uint32_t>(fields.padding);
    putBe(lame + 21, delays, 3);
    putBe(lame + 28, fields.streamBytes, 4);
    putBe(lame + 32, fields.musicCrc, 2);
    // Counts from the frame's first byte up to lame + 34, so the header, the side information and
    // every tag field, musicCrc included, enter the CRC.
    const auto covered = static_cast<std::size_t>(lame + LameTagBytes - 2 - frame.data());
    putBe(lame + 34, crc16(frame.data(), covered), 2);
    return frame;
}

std::array<std::uint8_t, 100> seekTable(const std::vector<std::uint32_t>& offsets, std::uint32_t streamBytes)
{
    std::array<std::uint8_t, 100> toc {};
    if (offsets.empty() || streamBytes == 0)
        return toc;
    for (std::size_t i = 0; i < toc.size(); ++i) {
        // Entry i takes the frame at i percent of the frame count: with 50 offsets, entry 10 reads
        // offsets[5]. The product is taken in 64 bits so that offset * 256 cannot overflow.
        const std::uint64_t offset = offsets[i * offsets.size() / toc.size()];
        toc[i] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, offset * 256 / streamBytes));
    }
    return toc;
}

std::uint16_t crc16(const std::uint8_t* data, std::size_t bytes, std::uint16_t crc)
{
    // Built at compile time: each entry is its byte shifted through eight rounds of the reflected
    // polynomial.
    static constexpr std::array<std::uint16_t, 256> Table = [] {
        std::array<std::uint16_t, 256> table {};
        for (unsigned byte = 0; byte < 256; ++byte) {
            unsigned value = byte;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
            table[byte] = static_cast<std::uint16_t>(value);
        }
        return table;
    }();
    for (std::size_t i = 0; i < bytes; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ Table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

} // namespace zv::engine
