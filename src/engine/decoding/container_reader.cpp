#include "engine/decoding/container_reader.h"

#include "engine/decoding/asf_protection.h"
#include "engine/engine.h"

#include <algorithm>

namespace zv::engine {
namespace {

// Demuxer errors in a row before reading counts as failed.
constexpr int MaxDemuxErrors = 64;

// Nested opens would let a playlist or reference file reach other files or
// the network.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

std::string firstName(const char* names)
{
    const std::string all = names ? names : "";
    return all.substr(0, all.find(','));
}

} // namespace

int ContainerReader::open(int fd, std::int64_t start, bool wmaOnly)
{
    m_source.fd = fd;
    m_source.start = start;
    m_io = makeFdIoContext(m_source);
    AVFormatContext* context = ff().avformat_alloc_context();
    if (!m_io || !context) {
        ff().avformat_free_context(context);
        return OutOfMemory;
    }
    context->pb = m_io.get();
    context->io_open = refuseNestedOpen;
    // Frees the context on failure.
    if (ff().avformat_open_input(&context, nullptr, nullptr, nullptr) < 0)
        return m_source.failed ? FileOpen : FileFormat;
    m_format.reset(context);

    m_formatName = firstName(m_format->iformat->name);
    const bool asf = m_formatName == "asf";
    if (wmaOnly && !asf)
        return FileFormat;
    // Whatever the name, a protected file would only decode to noise.
    if (asf && (asfIsProtected(fd) || ff().av_dict_get(m_format->metadata, "encryption", nullptr, 0)))
        return WmaProtected;
    // A failure leaves some parameters unknown; the first decoded frame
    // settles whether the stream is usable.
    ff().avformat_find_stream_info(m_format.get(), nullptr);

    const int index = ff().av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &m_codec, 0);
    if (index == AVERROR_DECODER_NOT_FOUND)
        return wmaOnly ? WmaUnavailable : FileFormat;
    if (index < 0)
        return FileFormat;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (static_cast<int>(i) != index)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    }
    m_stream = m_format->streams[index];
    return Ok;
}

ContainerReader::Result ContainerReader::read(AVPacket& packet)
{
    for (int errors = 0;;) {
        const int rc = ff().av_read_frame(m_format.get(), &packet);
        if (rc >= 0) {
            if (packet.stream_index != m_stream->index) {
                ff().av_packet_unref(&packet);
                continue;
            }
            if (!m_readAny) {
                m_readAny = true;
                m_firstPacketPos = packet.pos;
                m_firstPacketTs = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
            }
            return Result::Ready;
        }
        if (m_source.failed)
            return Result::Failed;
        if (rc == AVERROR_EOF || ff().avio_feof(m_format->pb))
            return Result::End;
        if (rc != AVERROR(EAGAIN) && ++errors > MaxDemuxErrors)
            return Result::Failed;
    }
}

bool ContainerReader::seek(std::int64_t timestamp)
{
    return ff().avformat_seek_file(m_format.get(), m_stream->index, INT64_MIN, timestamp, timestamp, 0) >= 0;
}

bool ContainerReader::seekToStart()
{
    const std::int64_t start = m_firstPacketTs != AV_NOPTS_VALUE ? m_firstPacketTs
        : m_stream->start_time != AV_NOPTS_VALUE                 ? m_stream->start_time
                                                                 : 0;
    return seek(start)
        || ff().av_seek_frame(m_format.get(), m_stream->index, start, AVSEEK_FLAG_BACKWARD) >= 0;
}

// For PCM the bytes decide: a header that promises more data than the file
// holds does not count.
//
// A codec with priming (initial padding, such as Opus's pre-skip) has it
// dropped by the decoder itself, from its own header or from the demuxer's
// skip-samples side data: the output counts from the first sample kept
// (originPts). Matroska and WebM count their duration from the first
// packet, priming included; FFmpeg's Ogg demuxer (5.1) counts it in granule
// positions, which include the pre-skip while its timestamps do not. (Without
// priming, the first frame's timestamp is not always the container's start:
// ASF puts it a few packets late.)
std::int64_t ContainerReader::lengthFrames(int rate, std::int64_t originPts) const
{
    const AVCodecParameters& par = *m_stream->codecpar;
    const AVRational frame { 1, rate };
    const bool primed = par.initial_padding > 0 && originPts != AV_NOPTS_VALUE;
    std::int64_t told = -1;
    if (m_stream->duration != AV_NOPTS_VALUE && m_stream->duration > 0) {
        std::int64_t end = m_stream->duration;
        if (primed && m_stream->start_time != AV_NOPTS_VALUE)
            end += m_stream->start_time - originPts;
        told = ff().av_rescale_q(end, m_stream->time_base, frame);
        if (primed && m_formatName == "ogg" && par.sample_rate > 0)
            told -= ff().av_rescale_q(par.initial_padding, AVRational { 1, par.sample_rate }, frame);
        told = std::max<std::int64_t>(told, 0);
    }
    const std::int64_t size = ff().avio_size(m_format->pb);
    if (ff().av_get_exact_bits_per_sample(par.codec_id) > 0 && par.block_align > 0 && m_firstPacketPos >= 0
        && size > 0) {
        const std::int64_t held = (size - m_firstPacketPos) / par.block_align;
        return told >= 0 ? std::min(told, held) : held;
    }
    if (told >= 0)
        return told;
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0) {
        std::int64_t end = ff().av_rescale_q(m_format->duration, AVRational { 1, AV_TIME_BASE }, frame);
        if (primed && m_format->start_time != AV_NOPTS_VALUE)
            end += ff().av_rescale_q(m_format->start_time, AVRational { 1, AV_TIME_BASE }, frame)
                - ff().av_rescale_q(originPts, m_stream->time_base, frame);
        return std::max<std::int64_t>(end, 0);
    }
    return -1;
}

} // namespace zv::engine
