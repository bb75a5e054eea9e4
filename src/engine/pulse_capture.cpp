#include "engine/pulse_capture.h"

#include "engine/engine.h"
#include "engine/error.h"

#include <algorithm>

namespace zv::engine {
namespace {

// About 23 ms at 44.1 kHz: the block the server is asked to hand over, so
// the meter and a recording's end follow the sound closely.
constexpr std::uint32_t BlockFrames = 1024;
// The readings of the server's figure the capture's latency rests on.
constexpr std::size_t LatencyReadings = 8;

} // namespace

std::unique_ptr<PulseCapture> PulseCapture::open(const std::string& source, int rate, int channels, Sink sink)
{
    auto connection = PulseConnection::open();
    if (!connection)
        return fail(NoDevice, std::unique_ptr<PulseCapture> {});
    auto capture
        = std::make_unique<PulseCapture>(Key {}, std::move(connection), rate, channels, std::move(sink));
    if (!capture->connect(source))
        return fail(NoDevice, std::unique_ptr<PulseCapture> {});
    return capture;
}

PulseCapture::PulseCapture(
    Key, std::unique_ptr<PulseConnection> connection, int rate, int channels, Sink sink)
    : m_connection(std::move(connection))
    , m_rate(rate)
    , m_channels(channels)
    , m_sink(std::move(sink))
{
}

PulseCapture::~PulseCapture()
{
    if (!m_stream)
        return;
    const PulseConnection::Lock lock(*m_connection);
    const PulseLibrary& pa = m_connection->pa();
    pa.stream_set_read_callback(m_stream, nullptr, nullptr);
    pa.stream_set_state_callback(m_stream, nullptr, nullptr);
    pa.stream_disconnect(m_stream);
    pa.stream_unref(m_stream);
}

bool PulseCapture::connect(const std::string& source)
{
    const PulseLibrary& pa = m_connection->pa();
    const pa_sample_spec spec { PA_SAMPLE_S16LE, static_cast<std::uint32_t>(m_rate),
        static_cast<std::uint8_t>(m_channels) };
    const auto frameBytes = static_cast<std::uint32_t>(2 * m_channels);
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = BlockFrames * frameBytes;
    // A stream that follows its source elsewhere would go on recording
    // another source than the one chosen: it ends with its source instead.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY
        | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);

    const PulseConnection::Lock lock(*m_connection);
    m_stream = pa.stream_new(m_connection->context(), "Zelvora recording", &spec, nullptr);
    if (!m_stream)
        return false;
    pa.stream_set_state_callback(m_stream, &PulseCapture::onState, this);
    pa.stream_set_read_callback(m_stream, &PulseCapture::onRead, this);
    if (pa.stream_connect_record(m_stream, source.empty() ? nullptr : source.c_str(), &attributes, flags) < 0)
        return false;
    for (;;) {
        const pa_stream_state_t state = pa.stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state) || m_connection->failed())
            return false;
        m_connection->wait();
    }
}

void PulseCapture::onState(pa_stream*, void* self)
{
    static_cast<PulseCapture*>(self)->m_connection->signal();
}

void PulseCapture::onRead(pa_stream* stream, std::size_t, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    const PulseLibrary& pa = capture->m_connection->pa();
    const auto frameBytes = static_cast<std::size_t>(2 * capture->m_channels);
    for (;;) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa.stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A source that sends in bursts is handed on in blocks all the same,
        // so a change of volume moves across one block, not a burst.
        const std::size_t block = BlockFrames * frameBytes / 2;
        if (!data) {
            // A hole: the source skipped; silence keeps the frames in step.
            capture->m_silence.assign(bytes / 2, 0);
            data = capture->m_silence.data();
        }
        const auto* samples = static_cast<const std::int16_t*>(data);
        for (std::size_t done = 0; done < bytes / 2; done += block) {
            const std::size_t count = std::min(block, bytes / 2 - done);
            capture->m_sink(samples + done, count);
            capture->m_delivered += static_cast<std::int64_t>(count * 2 / frameBytes);
        }
        capture->m_lastDelivery = std::chrono::steady_clock::now();
        pa.stream_drop(stream);
    }
}

void PulseCapture::pause(bool paused)
{
    const PulseConnection::Lock lock(*m_connection);
    pa_operation* operation = m_connection->pa().stream_cork(m_stream, paused ? 1 : 0, nullptr, nullptr);
    if (operation)
        m_connection->pa().operation_unref(operation);
}

CaptureTiming PulseCapture::timing()
{
    CaptureTiming timing;
    // Asked first: the rest is read at once afterwards, so it belongs to one moment.
    timing.outputLatency = m_connection->playbackLatency();
    const PulseConnection::Lock lock(*m_connection);
    timing.delivered = m_delivered;
    if (m_delivered == 0)
        return timing;
    // The server's figure runs from the newest frame delivered; what came
    // since is counted by the clock, so the figure held stays one.
    const double sinceDelivery
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_lastDelivery).count();
    pa_usec_t latency = 0;
    int negative = 0;
    if (!m_latency && m_connection->pa().stream_get_latency(m_stream, &latency, &negative) == 0) {
        m_firstLatencies.push_back(
            (negative ? -1.0 : 1.0) * static_cast<double>(latency) / 1e6 - sinceDelivery);
        if (m_firstLatencies.size() >= LatencyReadings) {
            std::nth_element(m_firstLatencies.begin(),
                m_firstLatencies.begin() + static_cast<std::ptrdiff_t>(m_firstLatencies.size() / 2),
                m_firstLatencies.end());
            m_latency = m_firstLatencies[m_firstLatencies.size() / 2];
        }
    }
    if (m_latency)
        timing.inputLatency = *m_latency + sinceDelivery;
    else if (!m_firstLatencies.empty())
        timing.inputLatency = m_firstLatencies.back() + sinceDelivery;
    return timing;
}

} // namespace zv::engine
