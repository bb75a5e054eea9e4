#pragma once
// A capture stream of the sound server: the source's sound at the rate and
// channel count asked for (the server converts), in blocks of about 23 ms
// (the latency asked of the server, so the sound does not come in bursts),
// with the server's figures for its latency and for the latency of this
// program's playback.
//
// The capture's latency is the server's figure as the capture starts (the
// median of its first readings), held from then on: the frames then arrive
// on the source's own clock, while the figure of a source built on another
// (a remapped monitor, a loopback) wanders by tens of milliseconds as the
// server adjusts its buffers.
//
// Threads: the sink runs on the connection's loop thread; everything else on
// any other thread.

#include "engine/capture_device.h"
#include "engine/pulse_connection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::engine {

class PulseCapture final : public CaptureDevice {
    struct Key {
        explicit Key() = default;
    };

public:
    // source: the server's name of a source, empty for its default. Opens
    // paused. nullptr with NoDevice recorded when the server does not answer
    // or refuses the stream.
    static std::unique_ptr<PulseCapture> open(const std::string& source, int rate, int channels, Sink sink);
    PulseCapture(Key, std::unique_ptr<PulseConnection> connection, int rate, int channels, Sink sink);
    ~PulseCapture() override;
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    void pause(bool paused) override;
    CaptureTiming timing() override;

private:
    static void onState(pa_stream* stream, void* self);
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    bool connect(const std::string& source);

    std::unique_ptr<PulseConnection> m_connection;
    int m_rate;
    int m_channels;
    Sink m_sink;
    pa_stream* m_stream = nullptr;
    // The loop's thread, or with the loop's lock held.
    std::int64_t m_delivered = 0;
    std::chrono::steady_clock::time_point m_lastDelivery;
    std::vector<double> m_firstLatencies; // before the newest frame, as read
    std::optional<double> m_latency; // their median, once there are enough
    std::vector<std::int16_t> m_silence; // stands in for a hole in the stream
};

} // namespace zv::engine
