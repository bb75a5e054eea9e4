#pragma once
// Where a capture's sound comes from: a device that hands captured blocks to
// a sink on a thread of its own, and tells how far the capture has come. Two
// stand behind it: a stream of the sound server (PulseAudio, or PipeWire's
// Pulse service), whose timing the server reports, and an SDL capture device
// for everything else.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace zv::engine {

struct CaptureTiming {
    // Frames handed to the sink so far.
    std::int64_t delivered = 0;
    // The frame, counted as delivered counts them, that the source takes in
    // at this moment, by the sound server's timing; none without a server.
    std::optional<std::int64_t> nowFrame;
    // Seconds within which the sound the source has taken in so far is
    // handed over: what it holds now, or the latency it is configured for
    // (a source that sends in blocks holds up to that) where that is longer.
    std::optional<double> inputLatency;
    // The play-along's frame the server's output takes at the same moment;
    // none without a play-along, or before the output has taken any.
    std::optional<std::int64_t> playAlongFrame;
};

class CaptureDevice {
public:
    // Receives each captured block on the device's thread: count interleaved
    // 16-bit samples. It must not wait for anything that may be waiting for
    // the device (pausing or closing it).
    using Sink = std::function<void(const std::int16_t* samples, std::size_t count)>;
    // Fills count frames to play, on the device's thread; the same rules.
    using Pull = std::function<void(std::int16_t* frames, std::size_t count)>;

    // Closes the device; no block is handed over and nothing is pulled once
    // it has returned.
    virtual ~CaptureDevice() = default;
    // Opened paused; the first resume is the capture's start: sound the
    // source took in before it is not handed over. Not from the sink.
    virtual void pause(bool paused) = 0;
    // Not from the sink; may ask the sound server, a few milliseconds.
    virtual CaptureTiming timing() = 0;
    // Plays what pull gives on the default output, about queueMs of it
    // queued, paused and resumed with the capture, its frames timed on the
    // capture's clock. False when the device cannot: only a sound server's
    // stream can. Once, before the start.
    virtual bool playAlong(int /*queueMs*/, Pull) { return false; }
};

} // namespace zv::engine
