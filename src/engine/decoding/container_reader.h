#pragma once
// The audio stream of a file read through FFmpeg's demuxer. The file is
// handed to FFmpeg as an open file, so its name is never read as a protocol,
// option or pattern, and a playlist or reference file cannot open others.
// Only the best audio stream's packets come out; the other streams are
// discarded.
//
// Not thread-safe: one file stream owns it and calls it under its channel's
// lock.

#include "engine/decoding/fd_io_context.h"
#include "engine/libraries/ffmpeg_handles.h"

#include <cstdint>
#include <string>

namespace zv::engine {

class ContainerReader {
public:
    enum class Result { Ready, End, Failed };

    ContainerReader() = default;
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;

    // fd: the file, open for as long as the reader is used, its offset at
    // start (where FFmpeg sees the file begin). wmaOnly: the file must be
    // ASF. Returns Ok, FileOpen (reading failed), FileFormat (no audio
    // stream), WmaProtected (ASF with rights management), WmaUnavailable
    // (with wmaOnly: no decoder for the stream's codec) or OutOfMemory.
    int open(int fd, std::int64_t start, bool wmaOnly);

    // After a successful open: the container's short name ("mp3", "wav",
    // "asf", "mov" ...), the audio stream and a decoder for it.
    const std::string& formatName() const { return m_formatName; }
    AVStream& stream() const { return *m_stream; }
    const AVCodec* codec() const { return m_codec; }

    // The stream's next packet. End at the end of the file; Failed when
    // reading the file fails or the demuxer keeps failing.
    Result read(AVPacket& packet);
    // True once a read of the file failed for a reason other than its end.
    bool sourceFailed() const { return m_source.failed; }
    // To the last packet at or before the timestamp (in the stream's time
    // base); false, with the position unchanged, when the container cannot.
    bool seek(std::int64_t timestamp);
    // Back to the stream's first packet.
    bool seekToStart();
    // The container's idea of the stream's length in frames of rate, whose
    // first decoded sample has the timestamp originPts (AV_NOPTS_VALUE before
    // any has decoded); -1 when it has none.
    std::int64_t lengthFrames(int rate, std::int64_t originPts) const;

private:
    FdSource m_source;
    IoContextPtr m_io;
    FormatContextPtr m_format;
    AVStream* m_stream = nullptr;
    const AVCodec* m_codec = nullptr;
    std::string m_formatName;
    bool m_readAny = false;
    std::int64_t m_firstPacketPos = -1;
    std::int64_t m_firstPacketTs = AV_NOPTS_VALUE;
};

} // namespace zv::engine
