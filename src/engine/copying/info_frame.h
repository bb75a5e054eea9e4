#pragma once
// The Xing/Info frame that opens a copied MP3 segment: a silent frame whose
// body tells decoders the frame and byte counts, a seek table, and in its
// LAME tag the encoder delay and padding that trim the decoded frames to the
// segment. Its header shares the audio frames' version, sample rate and
// channel mode, so every reader takes it for part of the stream.

#include <array>
#include <cstdint>
#include <vector>

namespace zv::engine {

struct InfoFrameFields {
    std::uint32_t frames = 0; // audio frames after the Info frame
    std::uint32_t streamBytes = 0; // the Info frame and the audio frames
    std::array<std::uint8_t, 100> toc {};
    bool vbr = false; // frames of more than one bit rate
    int delay = 0; // 0..4095, the decoder's own 529 samples not included
    int padding = 0; // 0..4095
    std::uint16_t musicCrc = 0; // CRC-16 of the audio frames' bytes
    std::array<char, 9> encoder {}; // the LAME tag's encoder version
};

// The header of an Info frame for audio frames whose header is audioHeader
// (see silentFrameHeader): the smallest bit rate whose frame holds the tag.
std::array<std::uint8_t, 4> infoFrameHeader(const std::uint8_t* audioHeader);
// The frame bytes under header (from infoFrameHeader).
std::vector<std::uint8_t> makeInfoFrame(
    const std::array<std::uint8_t, 4>& header, const InfoFrameFields& fields);
// The seek table: for each percent of the frames, where its frame starts, in
// 256ths of streamBytes. offsets: each audio frame's offset in the file.
std::array<std::uint8_t, 100> seekTable(const std::vector<std::uint32_t>& offsets, std::uint32_t streamBytes);
// CRC-16 with the polynomial 0x8005 (reflected) from 0, as the LAME tag's
// checksums are.
std::uint16_t crc16(const std::uint8_t* data, std::size_t bytes, std::uint16_t crc = 0);

} // namespace zv::engine
