#pragma once
// A playback stream of the sound server beside a capture, on the capture's
// own connection: it plays what its pull gives on the server's default
// output, and tells which of its frames the output takes at a moment, on the
// clock the capture's timing is read on. So what a singer hears is placed in
// the recording by the server's own indexes, not by a latency figure.
//
// Frames are numbered from 0, the first the pull gave, in the order played;
// the stream's byte indexes count them, whatever underruns happen between.
//
// Threads: the pull runs on the connection's loop thread with the loop's
// lock held; every other member is called with the lock held, off that thread.

#include "engine/capture/pulse_connection.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv::engine {

class PulsePlayAlong {
    struct Key {
        explicit Key() = default;
    };

public:
    using Pull = std::function<void(std::int16_t* frames, std::size_t count)>;

    // Opens corked, asking the server to keep about queueMs queued. nullptr
    // when the server refuses the stream.
    static std::unique_ptr<PulsePlayAlong> open(
        const PulseConnection& connection, int rate, int channels, int queueMs, Pull pull);
    PulsePlayAlong(Key, const PulseConnection& connection, int rate, int channels, Pull pull);
    ~PulsePlayAlong();
    PulsePlayAlong(const PulsePlayAlong&) = delete;
    PulsePlayAlong& operator=(const PulsePlayAlong&) = delete;

    pa_stream* stream() const { return m_stream; }
    // The frame the output takes at nowUs (microseconds of the system clock,
    // as the server's timestamps count), from the timing last updated; none
    // before the output has taken any.
    std::optional<double> takenFrame(std::int64_t nowUs) const;

private:
    static void onState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    bool connect(int queueMs);

    const PulseConnection& m_connection;
    int m_rate;
    int m_channels;
    Pull m_pull;
    pa_stream* m_stream = nullptr;
    std::vector<std::int16_t> m_block; // the loop's thread only
};

} // namespace zv::engine
