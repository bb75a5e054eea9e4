#pragma once
// Where a capture's sound comes from: a device that hands captured blocks to
// a sink on a thread of its own, and tells how far the capture has come. Two
// stand behind it: a stream of the sound server (PulseAudio, or PipeWire's
// Pulse service), whose latency and timing the server reports, and an SDL
// capture device for everything else.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace zv::engine {

struct CaptureTiming {
    // Frames handed to the sink so far.
    std::int64_t delivered = 0;
    // Seconds from the source taking a frame in until it is handed over, as
    // the sound server tells it; none without a server.
    std::optional<double> inputLatency;
    // Seconds from this program handing a frame to its playback stream until
    // it sounds, as the sound server tells it; none without a server or a
    // playback stream.
    std::optional<double> outputLatency;
};

class CaptureDevice {
public:
    // Receives each captured block on the device's thread: count interleaved
    // 16-bit samples. It must not wait for anything that may be waiting for
    // the device (pausing or closing it).
    using Sink = std::function<void(const std::int16_t* samples, std::size_t count)>;

    // Closes the device; no block is handed over once it has returned.
    virtual ~CaptureDevice() = default;
    // Opened paused. Not from the sink.
    virtual void pause(bool paused) = 0;
    // Not from the sink; may ask the sound server, a few milliseconds.
    virtual CaptureTiming timing() = 0;
};

} // namespace zv::engine
