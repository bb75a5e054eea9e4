// Opening a file stream: the file, where its packets come from (the MP3
// index or the container), the decoder, and a first decode that shows the
// data is what it claims.
#include "engine/decoding/file_stream.h"

#include "engine/decoding/fd_read.h"
#include "engine/error.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::engine {

std::shared_ptr<FileStream> FileStream::open(const std::string& path, std::uint32_t flags, bool wmaOnly)
{
    auto stream = std::make_shared<FileStream>(Key {}, (flags & StreamDecode) != 0);
    const int error = stream->start(path, (flags & StreamPrescan) != 0, wmaOnly);
    if (error != Ok)
        return fail(error, std::shared_ptr<FileStream> {});
    return stream;
}

int FileStream::start(const std::string& path, bool prescan, bool wmaOnly)
{
    // Non-blocking, so a FIFO does not hang the open; it is refused below.
    m_fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st { };
    if (!m_fd || ::fstat(m_fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileOpen;
    // Leading ID3v2 tags can hold megabytes of pictures, which FFmpeg would
    // probe, load and keep; we need none of their contents.
    const std::int64_t audioStart = Mp3Index::leadingTagBytes(m_fd.get());
    if (::lseek(m_fd.get(), static_cast<off_t>(audioStart), SEEK_SET) < 0)
        return FileOpen;
    // What starts with an MPEG audio frame is indexed before FFmpeg is asked,
    // so the scan overlaps a load still running in the background. The
    // container decides below whether the index is used.
    std::optional<Mp3Index> index;
    std::uint8_t header[4];
    if (prescan && readAt(m_fd.get(), header, sizeof header, audioStart) == sizeof header
        && Mp3Index::frameBytesAt(header) > 0)
        index = Mp3Index::build(m_fd.get());
    // Waits here for a load started in the background. An indexed MP3 needs
    // no container (its packets come from the index), so it need not wait
    // for libavformat either.
    if (index && !wmaOnly) {
        if (!ffmpegCodecs())
            return DecoderLibraryMissing;
        if (const int error = openIndexedMp3(std::move(*index)); error != Ok)
            return error;
    } else {
        if (!ffmpegLibrary())
            return DecoderLibraryMissing;
        if (const int error = openContainer(audioStart, prescan, wmaOnly); error != Ok)
            return error;
    }

    m_packet.reset(ff().av_packet_alloc());
    m_frame.reset(ff().av_frame_alloc());
    if (!m_packet || !m_frame)
        return OutOfMemory;

    // Decode up to the first output to be sure the data is what it claims.
    const Step first = fillPending();
    if (m_container && m_container->sourceFailed())
        return FileOpen;
    if (first == Step::Failed || (first == Step::End && m_packetsRead > 0 && !m_decodedAny))
        return FileFormat;
    if (m_info.channels == 0) {
        // Valid audio container without a single packet: zero length.
        if (!m_stream)
            return FileFormat;
        const AVCodecParameters& par = *m_stream->codecpar;
        if (par.sample_rate <= 0 || par.ch_layout.nb_channels <= 0)
            return FileFormat;
        setOutput(par.sample_rate, par.ch_layout);
    }
    if (m_length < 0)
        m_length = m_container->lengthFrames(m_info.rate, m_originPts);
    // FFmpeg cuts an MP4's length to its edit list but decodes on to the end
    // of the last packet.
    if (m_info.format == "mov" && m_length >= 0) {
        m_editEnd = m_length;
        if (m_decodePosition > m_editEnd) {
            m_pendingFrames = std::max<std::int64_t>(0, m_pendingFrames - (m_decodePosition - m_editEnd));
            m_decodePosition = m_editEnd;
        }
    }

    setError(Ok);
    return Ok;
}

int FileStream::openIndexedMp3(Mp3Index index)
{
    static constexpr AVCodecID Layers[] = { AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3 };
    const AVCodecID id = Layers[index.layer() - 1];
    const AVCodec* codec = ff().avcodec_find_decoder(id);
    if (!codec)
        return FileFormat;
    m_decoder.reset(ff().avcodec_alloc_context3(codec));
    if (!m_decoder)
        return OutOfMemory;
    // Packet timestamps are frame numbers.
    m_decoder->pkt_timebase = AVRational { index.samplesPerFrame(), index.sampleRate() };
    if (ff().avcodec_open2(m_decoder.get(), codec, nullptr) < 0)
        return FileFormat;
    m_info.format = "mp3";
    m_info.codec = ff().avcodec_get_name(id);
    adoptIndex(std::move(index));
    return Ok;
}

void FileStream::adoptIndex(Mp3Index index)
{
    m_length = index.lengthFrames();
    m_mp3.emplace(m_fd.get(), std::move(index));
}

int FileStream::openContainer(std::int64_t start, bool prescan, bool wmaOnly)
{
    m_container.emplace();
    if (const int error = m_container->open(m_fd.get(), start, wmaOnly); error != Ok)
        return error;
    m_info.format = m_container->formatName();
    m_stream = &m_container->stream();
    const AVCodec* codec = m_container->codec();
    m_decoder.reset(ff().avcodec_alloc_context3(codec));
    if (!m_decoder)
        return OutOfMemory;
    if (ff().avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar) < 0)
        return FileFormat;
    m_decoder->pkt_timebase = m_stream->time_base;
    if (ff().avcodec_open2(m_decoder.get(), codec, nullptr) < 0)
        return wmaOnly ? WmaUnavailable : FileFormat;
    m_info.codec = ff().avcodec_get_name(m_stream->codecpar->codec_id);

    const AVCodecID id = m_stream->codecpar->codec_id;
    const bool mpegAudio = id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP1;
    if (m_info.format == "mp3" && mpegAudio) {
        if (prescan) {
            // Frames were found behind something that is not a frame.
            std::optional<Mp3Index> index = Mp3Index::build(m_fd.get());
            if (index && index->sampleRate() == m_stream->codecpar->sample_rate)
                adoptIndex(std::move(*index));
        } else {
            m_length = Mp3Index::taggedLength(m_fd.get());
        }
    }
    return Ok;
}

} // namespace zv::engine
