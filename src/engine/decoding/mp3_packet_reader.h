#pragma once
// An indexed MP3 read frame by frame: each frame comes out as a decoder
// packet whose timestamp is its frame number, read straight from the file
// through a window of it, so no demuxer stands between the index and the
// decoder.
//
// Not thread-safe: one file stream owns it and calls it under its channel's
// lock.

#include "engine/decoding/mp3_index.h"
#include "engine/libraries/ffmpeg_library.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv::engine {

class Mp3PacketReader {
public:
    enum class Result { Ready, End, Failed };

    // fd: the indexed file, open for as long as the reader is used.
    Mp3PacketReader(int fd, Mp3Index index);

    const Mp3Index& index() const { return m_index; }
    // The index's frame the next read delivers.
    void seek(std::size_t frame) { m_next = frame; }
    // Points packet at the next frame. The data stays in the window until
    // the next read; the decoder copies it. End after the last frame; Failed
    // when the file changed or cannot be read since it was indexed.
    Result read(AVPacket& packet);

private:
    int m_fd;
    Mp3Index m_index;
    std::size_t m_next = 0;
    std::vector<std::uint8_t> m_window;
    std::int64_t m_windowOffset = 0;
    std::size_t m_windowBytes = 0;
};

} // namespace zv::engine
