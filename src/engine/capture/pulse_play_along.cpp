/*
 * Sets up the playback stream on the capture's connection and reports how far its output has got.
 * open() builds the object and then calls connect(), which creates the stream, connects it corked
 * and sleeps in wait() until it is ready or fails; onState only wakes that wait. While the stream
 * plays, onWrite fills each request from the pull, and takenFrame() turns the server's last timing
 * into a frame number for any moment.
 */
#include "engine/capture/pulse_play_along.h"

#include "engine/capture/pulse_timing.h"

namespace zv::engine {

std::unique_ptr<PulsePlayAlong> PulsePlayAlong::open(
    const PulseConnection& connection, int rate, int channels, int queueMs, Pull pull)
{
    auto playAlong = std::make_unique<PulsePlayAlong>(Key {}, connection, rate, channels, std::move(pull));
    if (!playAlong->connect(queueMs))
        return nullptr;
    return playAlong;
}

PulsePlayAlong::PulsePlayAlong(Key, const PulseConnection& connection, int rate, int channels, Pull pull)
    : m_connection(connection)
    , m_rate(rate)
    , m_channels(channels)
    , m_pull(std::move(pull))
{
}

PulsePlayAlong::~PulsePlayAlong()
{
    if (!m_stream)
        return;
    const PulseLibrary& pa = m_connection.pa();
    // Callbacks are cleared before the disconnect so none reaches this object while it is being
    // destroyed.
    pa.stream_set_write_callback(m_stream, nullptr, nullptr);
    pa.stream_set_state_callback(m_stream, nullptr, nullptr);
    pa.stream_disconnect(m_stream);
    pa.stream_unref(m_stream);
}

bool PulsePlayAlong::connect(int queueMs)
{
    const PulseLibrary& pa = m_connection.pa();
    const pa_sample_spec spec { PA_SAMPLE_S16LE, static_cast<std::uint32_t>(m_rate),
        static_cast<std::uint8_t>(m_channels) };
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // In bytes: frames per millisecond, times queueMs, times two bytes per sample, times channels;
    // at 48000 Hz stereo with 23 ms that is 48 * 23 * 2 * 2 = 4416.
    attributes.tlength = static_cast<std::uint32_t>(m_rate / 1000 * queueMs * 2 * m_channels);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    // Corked, nothing plays until the stream is uncorked; ADJUST_LATENCY has the server size the
    // device latency from tlength, and -1 leaves the other sizes to it.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    m_stream = pa.stream_new(m_connection.context(), "Zelvora backing track", &spec, nullptr);
    if (!m_stream)
        return false;
    pa.stream_set_state_callback(m_stream, &PulsePlayAlong::onState, this);
    pa.stream_set_write_callback(m_stream, &PulsePlayAlong::onWrite, this);
    if (pa.stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
        return false;
    for (;;) {
        const pa_stream_state_t state = pa.stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state) || m_connection.failed())
            return false;
        m_connection.wait();
    }
}

void PulsePlayAlong::onState(pa_stream*, void* self)
{
    static_cast<PulsePlayAlong*>(self)->m_connection.signal();
}

void PulsePlayAlong::onWrite(pa_stream* stream, std::size_t bytes, void* self)
{
    auto* playAlong = static_cast<PulsePlayAlong*>(self);
    const auto frameBytes = static_cast<std::size_t>(2 * playAlong->m_channels);
    // The request is rounded down to whole frames.
    const std::size_t frames = bytes / frameBytes;
    if (frames == 0)
        return;
    // Zero-filled first, so anything the pull leaves untouched plays as silence.
    playAlong->m_block.assign(frames * static_cast<std::size_t>(playAlong->m_channels), 0);
    playAlong->m_pull(playAlong->m_block.data(), frames);
    // Copied by libpulse: the block is this stream's again at the next call.
    playAlong->m_connection.pa().stream_write(
        stream, playAlong->m_block.data(), frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
}

std::optional<double> PulsePlayAlong::takenFrame(std::int64_t nowUs) const
{
    const pa_timing_info* info = m_connection.pa().stream_get_timing_info(m_stream);
    // No answer before the first timing update, while not playing, or before any byte has been
    // read out.
    if (!info || !info->playing || info->read_index <= 0)
        return std::nullopt;
    const double frames = static_cast<double>(info->read_index) / (2.0 * m_channels);
    // Example: a read_index of 19200 bytes in stereo is 4800 frames, and 10 ms past the timestamp
    // at 48000 Hz adds 480, giving 5280.
    return frames + static_cast<double>(nowUs - timestampUs(*info)) * m_rate / 1e6;
}

} // namespace zv::engine
