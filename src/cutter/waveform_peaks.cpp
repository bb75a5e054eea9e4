/*
 * Computes a whole file's waveform peaks on a thread that the constructor starts. Compute opens a
 * decode stream, sizes the buckets from the file's frame count, and then lets the engine's level
 * reader fill them piece by piece. It marks failure or completion under the mutex. After each
 * change, Notify posts a closure to the owner's thread, which runs onPiece only while the shared
 * alive flag holds. The accessors copy state under the same mutex, so the owner gets consistent
 * snapshots while the thread writes.
 */
#include "cutter/waveform_peaks.h"

#include "base/stream_guard.h"
#include "engine/engine.h"

#include <algorithm>
#include <utility>

namespace ze = zv::engine;

TWaveformPeaks::TWaveformPeaks(std::string path, PostToGui post, std::function<void()> onPiece)
    : m_path(std::move(path))
    , m_post(std::move(post))
    , m_onPiece(std::move(onPiece))
    , m_thread([this] { Compute(); })
{
}

TWaveformPeaks::~TWaveformPeaks()
{
    *m_alive = false;
    // This makes the level callback return false at its next piece, so join waits only for the
    // piece in hand, not the whole decode.
    m_cancel = true;
    m_thread.join();
}

std::vector<std::uint16_t> TWaveformPeaks::Peaks() const
{
    const std::lock_guard lock(m_mutex);
    return m_peaks;
}

bool TWaveformPeaks::Complete() const
{
    const std::lock_guard lock(m_mutex);
    return m_complete;
}

bool TWaveformPeaks::Failed() const
{
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

std::uint32_t TWaveformPeaks::DecodedLengthMs() const
{
    const std::lock_guard lock(m_mutex);
    return m_decodedLengthMs;
}

// The computing thread.
void TWaveformPeaks::Compute()
{
    const StreamGuard stream(ze::streamCreateFile(m_path, ze::StreamDecode | ze::StreamPrescan));
    const std::uint64_t bytes = stream.get() ? ze::channelGetLength(stream.get()) : ze::NoPosition;
    ze::ChannelInfo info;
    if (bytes == ze::NoPosition || !ze::channelGetInfo(stream.get(), info) || info.channels <= 0) {
        {
            const std::lock_guard lock(m_mutex);
            m_failed = true;
        }
        Notify();
        return;
    }
    // Converting bytes to frames takes 2 bytes per channel per frame. For example, 1,764,000 bytes
    // of stereo give 441,000 frames, which clamp to 4096 buckets; a 100-frame file gets 100
    // buckets.
    const std::uint64_t frames = bytes / (2 * static_cast<std::uint64_t>(info.channels));
    const auto buckets = static_cast<std::size_t>(std::clamp<std::uint64_t>(frames, 1, MaxBuckets));
    {
        const std::lock_guard lock(m_mutex);
        m_peaks.assign(buckets, 0);
    }
    const bool read = ze::channelGetLevels(
        stream.get(), buckets, [this](std::size_t first, const std::uint16_t* peaks, std::size_t count) {
            {
                // Complete only below, with the decoded length.
                const std::lock_guard lock(m_mutex);
                std::copy(peaks, peaks + count, m_peaks.begin() + static_cast<std::ptrdiff_t>(first));
            }
            Notify();
            return !m_cancel;
        });
    if (!read) {
        {
            const std::lock_guard lock(m_mutex);
            m_failed = true;
        }
        Notify();
        return;
    }
    // A cancel that arrives during reading leaves the result neither complete nor failed, and
    // nothing more is posted.
    if (m_cancel)
        return;
    // Having decoded to the end, the stream knows its real length: a file
    // cut off mid-way delivers fewer buckets than its stated length asked for.
    const double seconds = ze::channelBytes2Seconds(stream.get(), ze::channelGetLength(stream.get()));
    {
        const std::lock_guard lock(m_mutex);
        m_complete = true;
        m_decodedLengthMs = static_cast<std::uint32_t>(std::clamp(seconds * 1000.0, 0.0, 4294967295.0));
    }
    Notify();
}

// Hands the news to the owner's thread, which may have let the object go
// by the time it runs.
void TWaveformPeaks::Notify()
{
    if (m_cancel)
        return;
    m_post([alive = m_alive, this] {
        if (*alive && m_onPiece)
            m_onPiece();
    });
}
