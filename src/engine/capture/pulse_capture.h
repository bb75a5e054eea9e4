#pragma once
// A capture stream of the sound server: the source's sound at the rate and
// channel count asked for (the server converts), in blocks of about 23 ms
// (the latency asked of the server, so the sound does not come in bursts).
//
// Its timing is the server's: at every question the stream's indexes, its
// source's latency and the server's timestamp are asked afresh, so the frame
// the source takes in at a moment follows the server as devices resume and
// virtual sources fill their buffers. The take starts at the first resume:
// what a block-wise source hands over from before it is left out, and a
// source that wakes up after it is preceded by silence for the time it took.
//
// Threads: the sink and a play-along's pull run on the connection's loop
// thread; everything else on any other thread.

#include "engine/capture/capture_device.h"
#include "engine/capture/pulse_connection.h"
#include "engine/capture/pulse_play_along.h"

#include <cstdint>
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
    bool playAlong(int queueMs, Pull pull) override;

private:
    static void onState(pa_stream* stream, void* self);
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onStartTiming(pa_stream* stream, int success, void* self);
    static void onTimingUpdated(pa_stream* stream, int success, void* self);
    bool connect(const std::string& source);
    // The loop's thread: hands over what has arrived, from the start on.
    void drain();
    void deliverSilence(std::int64_t frames);
    // With the lock held: the stream's frame the source takes in at nowUs,
    // from the timing last updated.
    std::optional<double> sourceFrame(std::int64_t nowUs) const;
    // With the lock held, off the loop's thread: asks the server for the
    // stream's timing and waits for it.
    void updateTiming(pa_stream* stream) const;

    std::unique_ptr<PulseConnection> m_connection;
    int m_rate;
    int m_channels;
    Sink m_sink;
    pa_stream* m_stream = nullptr;
    // Closed before the stream and the connection; with the lock held.
    std::unique_ptr<PulsePlayAlong> m_playAlong;
    // The loop's thread, or with the loop's lock held.
    std::optional<std::int64_t> m_startUs; // the first resume
    bool m_startAsked = false;
    std::optional<std::int64_t> m_startFrame; // the stream's frame taken in then
    std::int64_t m_received = 0; // the stream's frames, before the start too
    std::int64_t m_delivered = 0; // handed to the sink, from the start on
    std::vector<std::int16_t> m_silence; // stands in for a hole in the stream
};

} // namespace zv::engine
