#pragma once
// The peak levels of a source file, for drawing its waveform: the file's
// time line in equal buckets, each holding the loudest sample of its mono
// down-mix in 16-bit units (0..32768). They are computed on a thread of the
// object's own, from a decode stream of its own, from the moment it is made;
// the buckets fill in order, in pieces, and read 0 until their piece has come.
// A long MP3 is sketched rather than decoded (see channelGetLevels), so its
// picture is complete in a fraction of its decoding time.
//
// Threads: the computing thread writes the buckets under a lock and posts
// onPiece through the PostToGui given, once per piece and once on failing;
// everything else runs on the owner's thread, the one the posts reach.
// Destroying the object stops the computation, waits for its thread and
// frees the stream and the buckets; a notice still queued then is dropped.

#include "base/gui_post.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TWaveformPeaks {
public:
    // Enough for a maximised window's width: the memory stays a few
    // kilobytes, whatever the file's length.
    static constexpr std::size_t MaxBuckets = 4096;

    // onPiece runs on the owner's thread after each piece has arrived, and
    // when the file turns out unreadable.
    TWaveformPeaks(std::string path, PostToGui post, std::function<void()> onPiece);
    ~TWaveformPeaks();
    TWaveformPeaks(const TWaveformPeaks&) = delete;
    TWaveformPeaks& operator=(const TWaveformPeaks&) = delete;

    // A copy of the buckets: empty until the file has opened, then
    // MaxBuckets of them (fewer for a file of fewer sample frames).
    std::vector<std::uint16_t> Peaks() const;
    // Every bucket has arrived.
    bool Complete() const;
    // The file could not be opened or read: there is nothing to draw.
    bool Failed() const;
    // Once Complete: the length the decode found, in whole milliseconds,
    // which is shorter than the stated one for a file cut off mid-way; 0
    // before.
    std::uint32_t DecodedLengthMs() const;

private:
    void Compute();
    void Notify();

    const std::string m_path;
    const PostToGui m_post;
    const std::function<void()> m_onPiece;
    // Set on the owner's thread when the object goes; read there by the
    // notices posted from the computing thread.
    const std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::atomic<bool> m_cancel { false };

    mutable std::mutex m_mutex; // guards the four below
    std::vector<std::uint16_t> m_peaks;
    bool m_complete = false;
    bool m_failed = false;
    std::uint32_t m_decodedLengthMs = 0;

    std::thread m_thread; // last: starts once everything above exists
};
