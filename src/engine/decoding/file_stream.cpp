#include "engine/decoding/file_stream.h"

#include "engine/error.h"

#include <algorithm>
#include <cstring>

namespace zv::engine {
namespace {

// Frames decoded before an MP3 seek target: the bit reservoir reaches a few
// frames back and the filter bank overlaps the previous frame.
constexpr std::size_t Mp3PrerollFrames = 10;
// Other codecs overlap their neighbours too; 0.2 s covers all we know.
constexpr int ContainerPrerollDivisor = 5;
// A seek this close ahead (in seconds' fraction) just decodes forward.
constexpr int ForwardSkipDivisor = 2;
// Before the first frame has decoded, this many failures in a row mean the
// data is not what the container claims.
constexpr int MaxDecodeErrorsAtOpen = 64;

std::int64_t timestampOf(const AVFrame& frame)
{
    return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
}

} // namespace

FileStream::FileStream(Key, bool decode)
    : Channel(decode)
{
}

FileStream::~FileStream() = default;

const ChannelInfo& FileStream::info() const
{
    return m_info;
}

std::int64_t FileStream::lengthFrames()
{
    // An estimate never stays below what has been delivered.
    return m_length >= 0 ? std::max(m_length, m_position) : m_length;
}

std::int64_t FileStream::positionFrames()
{
    return m_position;
}

std::int64_t FileStream::readFrames(std::int16_t* out, std::size_t frames)
{
    const auto channels = static_cast<std::size_t>(m_info.channels);
    std::size_t done = 0;
    while (done < frames) {
        const Step step = fillPending();
        if (step == Step::Failed)
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        if (step == Step::End)
            break;
        std::int16_t* to = out + done * channels;
        const auto want = static_cast<std::int64_t>(frames - done);
        std::int64_t took = 0;
        if (m_silence > 0) {
            took = std::min(want, m_silence);
            std::memset(to, 0, static_cast<std::size_t>(took) * channels * sizeof(std::int16_t));
            m_silence -= took;
        } else {
            took = std::min(want, m_pendingFrames);
            std::memcpy(to, m_pending, static_cast<std::size_t>(took) * channels * sizeof(std::int16_t));
            m_pending += took * m_info.channels;
            m_pendingFrames -= took;
        }
        m_position += took;
        done += static_cast<std::size_t>(took);
    }
    return static_cast<std::int64_t>(done);
}

bool FileStream::seekFrames(std::int64_t frame)
{
    if (frame < 0 || (m_mp3 && frame > m_length) || (!m_mp3 && m_length >= 0 && frame > lengthFrames()))
        return fail(BadPosition, false);
    if (frame >= m_position && frame - m_position <= m_info.rate / ForwardSkipDivisor) {
        advanceTo(frame);
    } else if (m_mp3) {
        const Mp3Index& index = m_mp3->index();
        const auto target = static_cast<std::size_t>((frame + index.leadingSkip()) / index.samplesPerFrame());
        m_mp3->seek(target > Mp3PrerollFrames ? target - Mp3PrerollFrames : 0);
        ff().avcodec_flush_buffers(m_decoder.get());
        clearPending();
        m_position = frame;
    } else if (!seekContainer(frame)) {
        return false;
    }
    const Step step = fillPending();
    if (step == Step::Failed)
        return false;
    if (step == Step::End && m_position > m_length) {
        m_position = m_length;
        return fail(BadPosition, false);
    }
    return true;
}

std::size_t FileStream::indexedFrames() const
{
    return m_mp3 ? m_mp3->index().frameCount() : 0;
}

bool FileStream::decodeIndexedRun(
    std::int64_t first, std::int64_t count, std::int64_t preroll, const IndexedRunSink& take)
{
    ff().avcodec_flush_buffers(m_decoder.get());
    clearPending();
    m_mp3->seek(static_cast<std::size_t>(std::max<std::int64_t>(first - preroll, 0)));
    for (bool more = count > 0; more;) {
        const Step step = decodeFrame();
        if (step == Step::Failed)
            return false;
        if (step == Step::End)
            break;
        if (m_frame->pts < first)
            continue;
        if (!convertFrame())
            return fail(DecodeFailed, false);
        take(m_pending, m_pendingFrames, m_info.channels);
        more = m_frame->pts < first + count - 1;
    }
    return true;
}

bool FileStream::restart()
{
    // Where a run left the decoder is no position: start afresh.
    if (m_mp3) {
        ff().avcodec_flush_buffers(m_decoder.get());
        clearPending();
        m_mp3->seek(0);
        m_position = 0;
        return true;
    }
    return seekFrames(0);
}

void FileStream::advanceTo(std::int64_t frame)
{
    std::int64_t ahead = frame - m_position;
    const std::int64_t silent = std::min(ahead, m_silence);
    m_silence -= silent;
    ahead -= silent;
    const std::int64_t skipped = std::min(ahead, m_pendingFrames);
    m_pending += skipped * m_info.channels;
    m_pendingFrames -= skipped;
    // Whatever lies further ahead is dropped as it is decoded.
    m_position = frame;
}

void FileStream::clearPending()
{
    m_silence = 0;
    m_pending = nullptr;
    m_pendingFrames = 0;
}

bool FileStream::seekContainer(std::int64_t frame)
{
    const std::int64_t from = frame - m_info.rate / ContainerPrerollDivisor;
    if (from <= 0 || m_originPts == AV_NOPTS_VALUE) {
        if (!rewind())
            return fail(BadPosition, false);
    } else {
        const std::int64_t ts
            = m_originPts + ff().av_rescale_q(from, AVRational { 1, m_info.rate }, m_stream->time_base);
        if (m_container->seek(ts)) {
            ff().avcodec_flush_buffers(m_decoder.get());
            m_decodePosition = -1;
        } else if (!rewind()) {
            return fail(BadPosition, false);
        }
    }
    clearPending();
    m_position = frame;
    return true;
}

// Back to the first packet, so the decoder starts as it did at open;
// positions then count from 0 again. The decoder is opened afresh rather
// than flushed: a decoder drops the codec's priming only when it starts
// (Opus from its header's pre-skip; Ogg marks only the first packet it
// reads), and a flushed one would deliver the priming as sound.
bool FileStream::rewind()
{
    if (!m_container->seekToStart() || !reopenDecoder())
        return false;
    clearPending();
    m_decodePosition = 0;
    return true;
}

bool FileStream::reopenDecoder()
{
    const AVCodec* codec = m_decoder->codec;
    CodecContextPtr fresh(ff().avcodec_alloc_context3(codec));
    if (!fresh || ff().avcodec_parameters_to_context(fresh.get(), m_stream->codecpar) < 0)
        return false;
    fresh->pkt_timebase = m_stream->time_base;
    if (ff().avcodec_open2(fresh.get(), codec, nullptr) < 0)
        return false;
    m_decoder = std::move(fresh);
    return true;
}

std::int64_t FileStream::framesOf(std::int64_t timestamp) const
{
    return ff().av_rescale_q_rnd(timestamp - m_originPts, m_stream->time_base, AVRational { 1, m_info.rate },
        static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

// Decodes until output for m_position waits, dropping what lies before it.
FileStream::Step FileStream::fillPending()
{
    while (m_silence == 0 && m_pendingFrames == 0) {
        const Step step = decodeFrame();
        if (step == Step::Failed)
            return step;
        if (step == Step::End) {
            if (m_mp3) {
                // Frames that failed to decode at the very end still count.
                if (m_position < m_length) {
                    m_silence = m_length - m_position;
                    continue;
                }
                return step;
            }
            if (m_decodePosition < 0) {
                // A seek landed at the end: find the real end from the start.
                if (!rewind())
                    return fail(DecodeFailed, Step::Failed);
                continue;
            }
            m_length = m_decodePosition;
            return step;
        }
        if (m_info.channels == 0)
            adoptFormat(*m_frame);
        if (!convertFrame())
            return fail(DecodeFailed, Step::Failed);

        std::int64_t start = 0;
        if (m_mp3) {
            start = m_frame->pts * m_mp3->index().samplesPerFrame() - m_mp3->index().leadingSkip();
        } else if (m_decodePosition >= 0) {
            start = m_decodePosition;
        } else {
            const std::int64_t ts = timestampOf(*m_frame);
            start = ts != AV_NOPTS_VALUE ? framesOf(ts) : m_position + 1;
            // Coarse timestamps miss by a few samples; fixed-size frames lie
            // on a grid from the first one.
            if (m_frameGrid > 0 && start >= 0 && m_frame->nb_samples == m_frameGrid)
                start = (start + m_frameGrid / 2) / m_frameGrid * m_frameGrid;
            if (start > m_position) {
                // Landed after the target (or cannot tell): decode from the start.
                if (!rewind())
                    return fail(DecodeFailed, Step::Failed);
                continue;
            }
        }
        std::int64_t end = start + m_pendingFrames;
        if (m_mp3)
            end = std::min(end, m_length);
        else
            m_decodePosition = end = m_editEnd >= 0 ? std::min(end, m_editEnd) : end;
        if (end <= m_position) {
            clearPending();
            continue;
        }
        // Only an MP3 frame that failed to decode leaves a gap.
        if (start > m_position)
            m_silence = start - m_position;
        const std::int64_t skip = std::max<std::int64_t>(0, m_position - start);
        m_pending += skip * m_info.channels;
        m_pendingFrames = end - start - skip;
    }
    return Step::Ready;
}

void FileStream::setOutput(int rate, const AVChannelLayout& layout)
{
    m_info.rate = rate;
    m_converter.setFormat(rate, layout);
    m_info.channels = m_converter.channels();
}

// Points m_pending at the decoded frame's samples in the stream's format.
bool FileStream::convertFrame()
{
    return m_converter.convert(*m_frame, m_pending, m_pendingFrames);
}

void FileStream::adoptFormat(const AVFrame& frame)
{
    setOutput(frame.sample_rate, frame.ch_layout);
    if (m_mp3)
        return;
    m_originPts = timestampOf(frame);
    // WMA 1 and 2 decode every packet into frames of one fixed size, while
    // ASF gives times in milliseconds only.
    const AVCodecID id = m_stream->codecpar->codec_id;
    if ((id == AV_CODEC_ID_WMAV1 || id == AV_CODEC_ID_WMAV2)
        && av_cmp_q(m_stream->time_base, AVRational { 1, frame.sample_rate }) > 0)
        m_frameGrid = frame.nb_samples;
}

FileStream::Step FileStream::decodeFrame()
{
    for (;;) {
        int rc = ff().avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (rc == 0) {
            m_decodeErrors = 0;
            m_decodedAny = true;
            return Step::Ready;
        }
        if (rc == AVERROR_EOF)
            return Step::End;
        if (rc != AVERROR(EAGAIN)) {
            // A damaged packet: the decoder has dropped it; go on.
            if (++m_decodeErrors > MaxDecodeErrorsAtOpen && !m_decodedAny)
                return fail(FileFormat, Step::Failed);
            continue;
        }
        const Step step = readPacket();
        if (step == Step::Failed)
            return step;
        if (step == Step::End) {
            ff().avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        rc = ff().avcodec_send_packet(m_decoder.get(), m_packet.get());
        ff().av_packet_unref(m_packet.get());
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && ++m_decodeErrors > MaxDecodeErrorsAtOpen
            && !m_decodedAny)
            return fail(FileFormat, Step::Failed);
    }
}

FileStream::Step FileStream::readPacket()
{
    if (m_mp3) {
        const Mp3PacketReader::Result result = m_mp3->read(*m_packet);
        if (result == Mp3PacketReader::Result::Failed)
            return fail(DecodeFailed, Step::Failed);
        if (result == Mp3PacketReader::Result::End)
            return Step::End;
    } else {
        const ContainerReader::Result result = m_container->read(*m_packet);
        if (result == ContainerReader::Result::Failed)
            return fail(DecodeFailed, Step::Failed);
        if (result == ContainerReader::Result::End)
            return Step::End;
    }
    ++m_packetsRead;
    return Step::Ready;
}

} // namespace zv::engine
