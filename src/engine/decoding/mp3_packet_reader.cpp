/*
 * Hands out the frames of an Mp3Index one by one as decoder packets that point into a 64 KiB
 * window of the file, with each packet's timestamp set to its frame number. The window is
 * reloaded, starting at the current frame's offset, whenever that frame's 4-byte header or its
 * whole length is not inside it. seek only moves the next frame number, so the next read finds out
 * whether the window still covers it.
 */
#include "engine/decoding/mp3_packet_reader.h"

#include "engine/decoding/fd_read.h"

#include <utility>

namespace zv::engine {
namespace {

// Extra padding bytes beyond the read size, because FFmpeg decoders may read past a packet's end.
constexpr std::size_t WindowBytes = 64 * 1024;

} // namespace

Mp3PacketReader::Mp3PacketReader(int fd, Mp3Index index)
    : m_fd(fd)
    , m_index(std::move(index))
    , m_window(WindowBytes + AV_INPUT_BUFFER_PADDING_SIZE)
{
}

Mp3PacketReader::Result Mp3PacketReader::read(AVPacket& packet)
{
    if (m_next >= m_index.frameCount())
        return Result::End;
    const std::int64_t offset = m_index.frameOffset(m_next);
    // True when bytes from offset lie wholly inside what the last load read; a short read near the
    // file's end shrinks m_windowBytes, so a frame cut off there fails this test.
    const auto inWindow = [&](std::size_t bytes) {
        return offset >= m_windowOffset
            && offset + static_cast<std::int64_t>(bytes)
            <= m_windowOffset + static_cast<std::int64_t>(m_windowBytes);
    };
    const auto load = [&] {
        const std::int64_t got = readAt(m_fd, m_window.data(), WindowBytes, offset);
        m_windowOffset = offset;
        m_windowBytes = got > 0 ? static_cast<std::size_t>(got) : 0;
    };
    if (!inWindow(4))
        load();
    // The frame length comes from the header bytes in the window, not from the index, so a header
    // that no longer parses gives 0 and the read returns Failed.
    const int bytes = inWindow(4) ? Mp3Index::frameBytesAt(m_window.data() + (offset - m_windowOffset)) : 0;
    // A frame that starts inside the window but runs past its end triggers a second load, this
    // time starting at the frame.
    if (bytes > 0 && !inWindow(static_cast<std::size_t>(bytes)))
        load();
    if (bytes == 0 || !inWindow(static_cast<std::size_t>(bytes)))
        return Result::Failed;
    packet.data = m_window.data() + (offset - m_windowOffset);
    packet.size = bytes;
    packet.pts = static_cast<std::int64_t>(m_next);
    packet.dts = packet.pts;
    ++m_next;
    return Result::Ready;
}

} // namespace zv::engine
