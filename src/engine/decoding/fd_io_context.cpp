/*
 * Adapts a file descriptor into a read-only FFmpeg AVIOContext. Both callbacks receive the
 * FdSource through the opaque pointer and shift every position by source.start, so FFmpeg sees the
 * file as beginning there. A failed read sets source.failed, which lets callers tell a failure
 * apart from the end of the file.
 */
#include "engine/decoding/fd_io_context.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::engine {
namespace {

constexpr int BufferBytes = 64 * 1024;

// Interrupted reads are retried, 0 becomes AVERROR_EOF, and any other error sets failed.
int readPacket(void* opaque, std::uint8_t* buffer, int bytes)
{
    auto* source = static_cast<FdSource*>(opaque);
    for (;;) {
        const ssize_t got = ::read(source->fd, buffer, static_cast<std::size_t>(bytes));
        if (got > 0)
            return static_cast<int>(got);
        if (got == 0)
            return AVERROR_EOF;
        if (errno != EINTR) {
            source->failed = true;
            return AVERROR(errno);
        }
    }
}

std::int64_t seek(void* opaque, std::int64_t offset, int whence)
{
    auto* source = static_cast<FdSource*>(opaque);
    // For a size request this returns the length seen from start; for example, a 1000-byte file
    // with start 200 reports 800.
    if (whence & AVSEEK_SIZE) {
        struct stat st { };
        if (::fstat(source->fd, &st) != 0)
            return AVERROR(errno);
        return st.st_size - source->start;
    }
    // AVSEEK_FORCE is only a hint and is stripped. Only SEEK_SET offsets get start added, and the
    // result is mapped back, so seeking to 0 with start 200 lands at byte 200 and returns 0.
    whence &= ~AVSEEK_FORCE;
    if (whence == SEEK_SET)
        offset += source->start;
    const off_t at = ::lseek(source->fd, static_cast<off_t>(offset), whence);
    return at < 0 ? AVERROR(errno) : at - source->start;
}

} // namespace

IoContextPtr makeFdIoContext(FdSource& source)
{
    auto* buffer = static_cast<unsigned char*>(ff().av_malloc(BufferBytes));
    if (!buffer)
        return nullptr;
    AVIOContext* context
        = ff().avio_alloc_context(buffer, BufferBytes, 0, &source, readPacket, nullptr, seek);
    // On success the context owns the buffer; here it does not, so the buffer is freed.
    if (!context) {
        ff().av_free(buffer);
        return nullptr;
    }
    return IoContextPtr(context);
}

} // namespace zv::engine
