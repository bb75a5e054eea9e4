#pragma once
// The peaks of a span of a source file, for drawing its waveform zoomed in:
// the span's frames in equal buckets, each with the lowest and the highest
// sample of its mono down-mix (the channels' mean) in 16-bit units. At one
// frame a bucket they are the mono samples themselves. A request is decoded
// from the span's first frame on (a seek, then the span only) on the peaks
// thread, the object's own, from a decode stream of its own opened once: the
// memory held is the stream's and the buckets', whatever the file's length.
//
// Two kinds of request wait side by side, each superseding a waiting or
// running one of its own kind: the picture the waveform shows, and the
// samples around a point (for snapping to it). A request superseded while it
// is decoded stops there and is never delivered.
//
// Threads: Request runs on the owner's thread; the peaks thread decodes and
// posts each result through the PostToGui given, where onPeaks runs.
// Destroying the object stops the peaks thread, waits for it and frees the
// stream; a result still queued then is dropped.

#include "base/gui_post.h"
#include "engine/engine.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TWaveformSpanPeaks {
public:
    enum class TKind { Picture, Samples };
    struct TSpan {
        std::int64_t firstFrame = 0;
        std::int64_t frames = 0;
        // Bucket i starts at frame firstFrame + frames * i / buckets.
        std::size_t buckets = 0;
        bool operator==(const TSpan&) const = default;
    };
    struct TPeaks {
        TKind kind = TKind::Picture;
        TSpan span;
        // A bucket beyond the file's end holds 0 in both.
        std::vector<std::int16_t> low;
        std::vector<std::int16_t> high;
    };

    TWaveformSpanPeaks(std::string path, PostToGui post, std::function<void(const TPeaks&)> onPeaks);
    ~TWaveformSpanPeaks();
    TWaveformSpanPeaks(const TWaveformSpanPeaks&) = delete;
    TWaveformSpanPeaks& operator=(const TWaveformSpanPeaks&) = delete;

    // A span of no frames or no buckets is never delivered. Nothing is
    // delivered either when the file cannot be opened or read.
    void Request(TKind kind, TSpan span);

private:
    void Run();
    // false when superseded or stopped, or when reading failed.
    bool Decode(zv::engine::Handle stream, TKind kind, std::uint64_t generation, TPeaks& peaks) const;
    void Deliver(TPeaks peaks);

    const std::string m_path;
    const PostToGui m_post;
    const std::function<void(const TPeaks&)> m_onPeaks;
    // Set on the owner's thread when the object goes; read there by the
    // results posted from the peaks thread.
    const std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::mutex m_mutex; // guards the two below
    std::array<std::optional<TSpan>, 2> m_waiting;
    bool m_stop = false;
    std::condition_variable m_wake;
    // Counts each kind's requests; a decode whose count moved on stops.
    std::array<std::atomic<std::uint64_t>, 2> m_generation {};

    int m_channels = 0; // peaks thread only, once the stream is open

    std::thread m_thread; // last: starts once everything above exists
};
