#include "engine/capture/pulse_capture.h"

#include "engine/capture/pulse_timing.h"
#include "engine/engine.h"
#include "engine/error.h"

#include <algorithm>
#include <cmath>

namespace zv::engine {
namespace {

// About 23 ms at 44.1 kHz: the block the server is asked to hand over, so
// the meter and a recording's end follow the sound closely.
constexpr std::uint32_t BlockFrames = 1024;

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
    const PulseConnection::Lock lock(*m_connection);
    m_playAlong.reset();
    if (!m_stream)
        return;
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
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);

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

bool PulseCapture::playAlong(int queueMs, Pull pull)
{
    const PulseConnection::Lock lock(*m_connection);
    if (m_playAlong || m_startUs)
        return false;
    m_playAlong = PulsePlayAlong::open(*m_connection, m_rate, m_channels, queueMs, std::move(pull));
    return m_playAlong != nullptr;
}

void PulseCapture::onState(pa_stream*, void* self)
{
    static_cast<PulseCapture*>(self)->m_connection->signal();
}

void PulseCapture::onRead(pa_stream* stream, std::size_t, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    if (capture->m_startFrame) {
        capture->drain();
        return;
    }
    // The start is the frame the source took in at the first resume, which
    // the server tells once sound has come: a source that renders ahead or
    // in bursts hands over frames of before it first. Until it is known,
    // the sound waits in the stream.
    if (!capture->m_startUs || capture->m_startAsked)
        return;
    const PulseLibrary& pa = capture->m_connection->pa();
    capture->m_startAsked = true;
    if (pa_operation* operation = pa.stream_update_timing_info(stream, &PulseCapture::onStartTiming, self))
        pa.operation_unref(operation);
    else
        onStartTiming(stream, 0, self);
}

void PulseCapture::drain()
{
    const PulseLibrary& pa = m_connection->pa();
    const auto frameBytes = static_cast<std::size_t>(2 * m_channels);
    // A source that sends in bursts is handed on in blocks all the same,
    // so a change of volume moves across one block, not a burst.
    const std::size_t block = BlockFrames * static_cast<std::size_t>(m_channels);
    for (;;) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa.stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (!data) {
            // A hole: the source skipped; silence keeps the frames in step.
            m_silence.assign(bytes / 2, 0);
            data = m_silence.data();
        }
        const auto frames = static_cast<std::int64_t>(bytes / frameBytes);
        const std::int64_t before = std::clamp<std::int64_t>(*m_startFrame - m_received, 0, frames);
        const auto* samples = static_cast<const std::int16_t*>(data) + before * m_channels;
        const auto count = static_cast<std::size_t>(frames - before) * static_cast<std::size_t>(m_channels);
        for (std::size_t done = 0; done < count; done += block) {
            const std::size_t part = std::min(block, count - done);
            m_sink(samples + done, part);
            m_delivered += static_cast<std::int64_t>(part) / m_channels;
        }
        m_received += frames;
        pa.stream_drop(m_stream);
    }
}

void PulseCapture::onStartTiming(pa_stream*, int success, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    const auto frame = success ? capture->sourceFrame(*capture->m_startUs) : std::nullopt;
    const auto longestWake = static_cast<std::int64_t>(CaptureStallSeconds) * capture->m_rate;
    capture->m_startFrame = std::max<std::int64_t>(-longestWake, frame ? std::llround(*frame) : 0);
    // A source that woke up after the start took nothing in meanwhile:
    // silence stands for it, so the take still runs from the start.
    if (*capture->m_startFrame < 0)
        capture->deliverSilence(-*capture->m_startFrame);
    capture->drain();
}

void PulseCapture::deliverSilence(std::int64_t frames)
{
    const std::size_t block = BlockFrames * static_cast<std::size_t>(m_channels);
    m_silence.assign(block, 0);
    for (std::int64_t left = frames; left > 0;) {
        const std::int64_t part = std::min<std::int64_t>(left, BlockFrames);
        m_sink(m_silence.data(), static_cast<std::size_t>(part) * static_cast<std::size_t>(m_channels));
        m_delivered += part;
        left -= part;
    }
}

void PulseCapture::pause(bool paused)
{
    const PulseConnection::Lock lock(*m_connection);
    const PulseLibrary& pa = m_connection->pa();
    for (pa_stream* stream : { m_stream, m_playAlong ? m_playAlong->stream() : nullptr }) {
        if (!stream)
            continue;
        if (pa_operation* operation = pa.stream_cork(stream, paused ? 1 : 0, nullptr, nullptr))
            pa.operation_unref(operation);
    }
    if (!paused && !m_startUs)
        m_startUs = nowUs();
}

std::optional<double> PulseCapture::sourceFrame(std::int64_t at) const
{
    const pa_timing_info* info = m_connection->pa().stream_get_timing_info(m_stream);
    if (!info)
        return std::nullopt;
    // What the source holds is yet to come; a monitor's sink has rendered
    // ahead of what it plays (the server's own reckoning for record streams).
    const double aheadUs = static_cast<double>(info->source_usec) - static_cast<double>(info->sink_usec);
    const double frames = static_cast<double>(info->write_index) / (2.0 * m_channels);
    return frames + (aheadUs + static_cast<double>(at - timestampUs(*info))) * m_rate / 1e6;
}

void PulseCapture::onTimingUpdated(pa_stream*, int, void* self)
{
    static_cast<PulseCapture*>(self)->m_connection->signal();
}

void PulseCapture::updateTiming(pa_stream* stream) const
{
    m_connection->complete(m_connection->pa().stream_update_timing_info(
        stream, &PulseCapture::onTimingUpdated, const_cast<PulseCapture*>(this)));
}

CaptureTiming PulseCapture::timing()
{
    CaptureTiming timing;
    const PulseConnection::Lock lock(*m_connection);
    timing.delivered = m_delivered;
    if (!m_startFrame)
        return timing;
    updateTiming(m_stream);
    if (m_playAlong)
        updateTiming(m_playAlong->stream());
    // Both read for one moment.
    const std::int64_t now = nowUs();
    if (const auto frame = sourceFrame(now)) {
        timing.nowFrame = std::llround(*frame) - *m_startFrame;
        // A source that renders in blocks holds up to its configured latency
        // before it hands a block over, whatever it holds now.
        const pa_timing_info* info = m_connection->pa().stream_get_timing_info(m_stream);
        const double configured = static_cast<double>(info->configured_source_usec) / 1e6;
        timing.inputLatency
            = std::max({ 0.0, configured, (*frame - static_cast<double>(m_received)) / m_rate });
    }
    if (m_playAlong) {
        if (const auto taken = m_playAlong->takenFrame(now))
            timing.playAlongFrame = std::llround(*taken);
    }
    return timing;
}

} // namespace zv::engine
