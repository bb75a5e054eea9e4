/*
 * Collects the peak level of each equal span of a time line and hands the peaks to a callback in
 * ordered pieces. take cuts interleaved PCM at span edges and raises each span's peak through
 * takeInto. Callers then pass the span they have reached to complete, and finish delivers the
 * rest. m_delivered marks how far delivery got, so earlier spans are never handed on again.
 */
#include "engine/levels/level_collector.h"

#include <algorithm>
#include <cstdlib>

namespace zv::engine {
namespace {

// Pieces small enough that a drawing fills in visibly, few enough that
// handing them on costs nothing.
constexpr std::size_t PiecesPerTimeLine = 32;

// The largest |sum of a frame's channels|, divided once at the end: the
// loop runs over every sample of a full decode.
std::uint16_t monoPeak(const std::int16_t* pcm, std::int64_t frames, int channels)
{
    int peak = 0;
    // Two channels sum each frame's pair directly instead of running the inner loop.
    if (channels == 2) {
        for (std::int64_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::abs(pcm[2 * i] + pcm[2 * i + 1]));
    } else {
        for (std::int64_t i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += pcm[i * channels + c];
            peak = std::max(peak, std::abs(sum));
        }
    }
    // Example: stereo frame 1000 and -3000 gives |-2000| / 2 = 1000. Two full-scale -32768 samples
    // give 32768, which still fits in uint16.
    return static_cast<std::uint16_t>(peak / channels);
}

} // namespace

LevelCollector::LevelCollector(std::size_t spans, std::int64_t lengthFrames, const LevelsCallback& deliver)
    : m_peaks(spans, 0)
    , m_length(std::max<std::int64_t>(lengthFrames, 1))
    , m_deliver(deliver)
    , m_piece(std::max<std::size_t>(1, spans / PiecesPerTimeLine))
{
}

std::size_t LevelCollector::spanOf(std::int64_t frame) const
{
    if (frame >= m_length)
        return m_peaks.size() - 1;
    // Example: 100 spans, length 1000, frame 250 gives span 25. Negative frames fall in span 0.
    return static_cast<std::size_t>(
        std::max<std::int64_t>(frame, 0) * static_cast<std::int64_t>(m_peaks.size()) / m_length);
}

void LevelCollector::take(std::int64_t firstFrame, const std::int16_t* pcm, std::int64_t frames, int channels)
{
    const auto spans = static_cast<std::int64_t>(m_peaks.size());
    std::int64_t done = 0;
    while (done < frames) {
        const std::int64_t frame = firstFrame + done;
        const std::size_t span = spanOf(frame);
        const auto next = static_cast<std::int64_t>(span) + 1;
        // The first frame of the next span; the last span takes the rest.
        const std::int64_t end = next == spans ? INT64_MAX : (next * m_length + spans - 1) / spans;
        // At least one frame per step, so the loop always advances.
        const std::int64_t count = std::min(frames - done, std::max<std::int64_t>(end - frame, 1));
        takeInto(span, pcm + done * channels, count, channels);
        done += count;
    }
}

void LevelCollector::takeInto(std::size_t span, const std::int16_t* pcm, std::int64_t frames, int channels)
{
    m_peaks[span] = std::max(m_peaks[span], monoPeak(pcm, frames, channels));
}

void LevelCollector::spread(std::size_t first, std::size_t end)
{
    std::fill(m_peaks.begin() + static_cast<std::ptrdiff_t>(first) + 1,
        m_peaks.begin() + static_cast<std::ptrdiff_t>(std::min(end, m_peaks.size())), m_peaks[first]);
}

bool LevelCollector::complete(std::size_t span)
{
    span = std::min(span, m_peaks.size());
    // Example: 1000 spans give m_piece 31, so nothing is delivered until 31 new spans wait.
    return span < m_delivered + m_piece || deliverUpTo(span);
}

bool LevelCollector::finish()
{
    return m_delivered == m_peaks.size() || deliverUpTo(m_peaks.size());
}

bool LevelCollector::deliverUpTo(std::size_t span)
{
    const std::size_t first = m_delivered;
    // m_delivered advances even when deliver asks to stop.
    m_delivered = span;
    return m_deliver(first, m_peaks.data() + first, span - first);
}

} // namespace zv::engine
