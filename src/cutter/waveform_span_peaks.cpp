#include "cutter/waveform_span_peaks.h"

#include "base/stream_guard.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ze = zv::engine;

namespace {

// Frames decoded at a time: the peaks thread's buffer.
constexpr std::int64_t ChunkFrames = 8192;

std::size_t Index(TWaveformSpanPeaks::TKind kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

TWaveformSpanPeaks::TWaveformSpanPeaks(
    std::string path, PostToGui post, std::function<void(const TPeaks&)> onPeaks)
    : m_path(std::move(path))
    , m_post(std::move(post))
    , m_onPeaks(std::move(onPeaks))
    , m_thread([this] { Run(); })
{
}

TWaveformSpanPeaks::~TWaveformSpanPeaks()
{
    *m_alive = false;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Stops a decode in progress.
    for (auto& generation : m_generation)
        ++generation;
    m_wake.notify_one();
    m_thread.join();
}

void TWaveformSpanPeaks::Request(TKind kind, TSpan span)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting[Index(kind)] = span;
        ++m_generation[Index(kind)];
    }
    m_wake.notify_one();
}

// The peaks thread.
void TWaveformSpanPeaks::Run()
{
    const StreamGuard stream(ze::streamCreateFile(m_path, ze::StreamDecode | ze::StreamPrescan));
    ze::ChannelInfo info;
    const bool readable = stream.get() && ze::channelGetInfo(stream.get(), info) && info.channels > 0;
    m_channels = info.channels;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_waiting[0] || m_waiting[1]; });
        if (m_stop)
            return;
        // The samples for a snap are few and wanted at once: they go first.
        const TKind kind = m_waiting[Index(TKind::Samples)] ? TKind::Samples : TKind::Picture;
        TPeaks peaks { kind, *std::exchange(m_waiting[Index(kind)], std::nullopt), {}, {} };
        const std::uint64_t generation = m_generation[Index(kind)];
        lock.unlock();
        if (readable && peaks.span.frames > 0 && peaks.span.buckets > 0
            && Decode(stream.get(), kind, generation, peaks))
            Deliver(std::move(peaks));
        lock.lock();
    }
}

// The peaks thread.
bool TWaveformSpanPeaks::Decode(ze::Handle stream, TKind kind, std::uint64_t generation, TPeaks& peaks) const
{
    const TSpan span = peaks.span;
    peaks.low.assign(span.buckets, 0);
    peaks.high.assign(span.buckets, 0);
    const std::int64_t frameBytes = 2 * static_cast<std::int64_t>(m_channels);
    if (span.firstFrame < 0 || !ze::channelSetPosition(stream, span.firstFrame * frameBytes))
        return true; // the span lies beyond the end: nothing there
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(ChunkFrames * m_channels));
    const auto buckets = static_cast<std::int64_t>(span.buckets);
    std::int64_t done = 0;
    std::int64_t bucket = -1;
    std::int64_t bucketEnd = 0; // the frame after the current bucket, from the span's first
    int low = 0, high = 0;
    while (done < span.frames) {
        if (m_generation[Index(kind)] != generation)
            return false;
        const std::int64_t want = std::min(ChunkFrames, span.frames - done);
        const std::int64_t got
            = ze::channelGetData(stream, pcm.data(), static_cast<std::uint32_t>(want * frameBytes));
        if (got < 0) {
            if (ze::lastError() == ze::Ended)
                break;
            return false;
        }
        const std::int64_t frames = got / frameBytes;
        for (std::int64_t i = 0; i < frames; ++i, ++done) {
            if (done >= bucketEnd) {
                if (bucket >= 0) {
                    peaks.low[static_cast<std::size_t>(bucket)] = static_cast<std::int16_t>(low);
                    peaks.high[static_cast<std::size_t>(bucket)] = static_cast<std::int16_t>(high);
                }
                // The last bucket starting at or before done; one of no
                // frames (more buckets than frames) keeps 0.
                bucket = ((done + 1) * buckets - 1) / span.frames;
                bucketEnd = (bucket + 1) * span.frames / buckets;
                low = std::numeric_limits<int>::max();
                high = std::numeric_limits<int>::min();
            }
            int sum = 0;
            for (int c = 0; c < m_channels; ++c)
                sum += pcm[static_cast<std::size_t>(i * m_channels + c)];
            const int mono = sum / m_channels;
            low = std::min(low, mono);
            high = std::max(high, mono);
        }
    }
    if (bucket >= 0) {
        peaks.low[static_cast<std::size_t>(bucket)] = static_cast<std::int16_t>(low);
        peaks.high[static_cast<std::size_t>(bucket)] = static_cast<std::int16_t>(high);
    }
    return m_generation[Index(kind)] == generation;
}

// The peaks thread: hands the result to the owner's thread, which may have
// let the object go by the time it runs.
void TWaveformSpanPeaks::Deliver(TPeaks peaks)
{
    m_post([alive = m_alive, this, peaks = std::move(peaks)] {
        if (*alive && m_onPeaks)
            m_onPeaks(peaks);
    });
}
