#include "engine/capture/capture_stream.h"

#include "engine/error.h"

#include <algorithm>
#include <cmath>

namespace zv::engine {
namespace {

// What a capture keeps for a reader that falls behind.
constexpr std::size_t BufferSeconds = 60;
// How often the stream's thread looks whether the device still delivers.
constexpr std::chrono::milliseconds WatchInterval(250);

} // namespace

std::shared_ptr<CaptureStream> CaptureStream::open(
    const CaptureDeviceEntry& device, int rate, int channels, RecordCallback callback)
{
    auto stream = std::make_shared<CaptureStream>(Key {}, rate, channels, std::move(callback));
    // The device closes before the stream goes, so the sink may point at it.
    stream->m_device = openCaptureDevice(
        device, rate, channels, [self = stream.get()](const std::int16_t* samples, std::size_t count) {
            self->captured(samples, count);
        });
    if (!stream->m_device)
        return nullptr;
    return stream;
}

CaptureStream::CaptureStream(Key, int rate, int channels, RecordCallback callback)
    : Channel(true)
    , m_info { rate, channels, "capture", "pcm_s16le" }
    , m_callback(std::move(callback))
    , m_incoming(std::make_shared<CaptureBuffer>(BufferSeconds * static_cast<std::size_t>(rate * channels)))
    , m_buffered(BufferSeconds * static_cast<std::size_t>(rate * channels))
{
}

CaptureStream::~CaptureStream()
{
    close();
}

void CaptureStream::start(Handle handle, bool paused)
{
    const std::lock_guard lock(mutex());
    m_handle = handle;
    // Holds the stream only while it delivers a block: the last holder may
    // then be this thread, which close() lets run out on its own.
    m_thread = std::thread([weak = weak_from_this(), incoming = m_incoming] {
        std::vector<std::int16_t> block;
        for (;;) {
            const CaptureBuffer::Take took = incoming->takeAll(block, WatchInterval);
            if (took == CaptureBuffer::Take::Closed)
                return;
            const auto self = weak.lock();
            if (!self || !(took == CaptureBuffer::Take::Taken ? self->deliver(block) : self->watch()))
                return;
        }
    });
    if (!paused)
        resumeCapture();
}

bool CaptureStream::seekFrames(std::int64_t)
{
    return fail(BadPosition, false);
}

std::int64_t CaptureStream::readFrames(std::int16_t* out, std::size_t frames)
{
    const auto ch = static_cast<std::size_t>(channels());
    const std::size_t got = m_buffered.take(out, frames * ch) / ch;
    m_position += static_cast<std::int64_t>(got);
    return static_cast<std::int64_t>(got);
}

std::int64_t CaptureStream::readableFrames()
{
    if (m_state == Activity::Stopped)
        return Unlimited;
    return static_cast<std::int64_t>(m_buffered.size() / static_cast<std::size_t>(channels()));
}

bool CaptureStream::setAttribute(Attribute attribute, float value)
{
    if (attribute != Attribute::Volume || !std::isfinite(value))
        return fail(BadParameter, false);
    m_gain.store(std::clamp(value, 0.0f, 1.0f));
    return true;
}

bool CaptureStream::getAttribute(Attribute attribute, float& value) const
{
    if (attribute != Attribute::Volume)
        return fail(BadParameter, false);
    value = m_gain.load();
    return true;
}

bool CaptureStream::resumeCapture()
{
    if (m_state == Activity::Stopped)
        return fail(Ended, false);
    m_device->pause(false);
    if (m_state != Activity::Playing)
        m_quietSince = std::chrono::steady_clock::now();
    m_state = Activity::Playing;
    return true;
}

bool CaptureStream::pauseCapture()
{
    if (m_state == Activity::Stopped)
        return fail(NotPlaying, false);
    m_device->pause(true);
    m_state = Activity::Paused;
    return true;
}

void CaptureStream::stopCapture()
{
    // The device's thread takes only a leaf lock: closing under the channel's lock
    // cannot wait for this thread.
    m_device.reset();
    m_state = Activity::Stopped;
    m_incoming->close();
    m_buffered.close();
}

std::uint64_t CaptureStream::bufferedBytes() const
{
    return m_buffered.size() * 2;
}

bool CaptureStream::timing(RecordTiming& timing)
{
    if (!m_device)
        return fail(Ended, false);
    const CaptureTiming device = m_device->timing();
    timing.nowFrame = device.nowFrame.value_or(device.delivered);
    timing.inputLatency = device.inputLatency.value_or(-1.0);
    timing.playAlongFrame = device.playAlongFrame.value_or(-1);
    return true;
}

bool CaptureStream::playAlong(std::shared_ptr<Channel> source, int queueMs)
{
    if (!m_device)
        return fail(Ended, false);
    // On the device's thread, which holds no lock of ours: the source's lock
    // is its own (a channel of its own, in no mixer).
    const bool playing = m_device->playAlong(queueMs, [source](std::int16_t* frames, std::size_t count) {
        const std::lock_guard lock(source->mutex());
        if (source->freed())
            return;
        source->getData(
            frames, static_cast<std::uint32_t>(count * static_cast<std::size_t>(source->frameBytes())));
    });
    return playing || fail(NoDevice, false);
}

std::optional<std::uint64_t> CaptureStream::waitForData(std::chrono::milliseconds timeout)
{
    const auto samples = m_buffered.waitForSamples(timeout);
    if (!samples)
        return std::nullopt;
    return *samples * 2;
}

void CaptureStream::close()
{
    std::unique_ptr<CaptureDevice> device;
    std::thread thread;
    {
        const std::lock_guard lock(mutex());
        device = std::move(m_device);
        thread = std::move(m_thread);
        m_state = Activity::Stopped;
    }
    device.reset();
    m_incoming->close();
    m_buffered.close();
    if (!thread.joinable())
        return;
    // A callback that frees its own capture: its thread ends when it returns.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

void CaptureStream::captured(const std::int16_t* samples, std::size_t count)
{
    const float gain = m_gain.load(std::memory_order_relaxed);
    const auto ch = static_cast<std::size_t>(channels());
    const std::size_t frames = count / ch;
    if (frames == 0)
        return;
    // The volume given before the first block holds from the first sample.
    if (!m_capturedAny) {
        m_appliedGain = gain;
        m_capturedAny = true;
    }
    if (gain == 1.0f && m_appliedGain == 1.0f) {
        m_incoming->append(samples, count);
        return;
    }
    // From the last block's gain to the new one across this block: a change
    // of volume does not click.
    const float step = (gain - m_appliedGain) / static_cast<float>(frames);
    m_scaled.resize(frames * ch);
    for (std::size_t i = 0; i < frames; ++i) {
        const float g = m_appliedGain + step * static_cast<float>(i + 1);
        for (std::size_t c = 0; c < ch; ++c) {
            const float scaled = std::nearbyint(static_cast<float>(samples[i * ch + c]) * g);
            m_scaled[i * ch + c] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
        }
    }
    m_appliedGain = gain;
    m_incoming->append(m_scaled.data(), m_scaled.size());
}

bool CaptureStream::watch()
{
    std::unique_lock lock(mutex());
    if (freed())
        return false;
    if (m_state != Activity::Playing
        || std::chrono::steady_clock::now() - m_quietSince < std::chrono::seconds(CaptureStallSeconds))
        return true;
    stopCapture();
    if (!m_callback)
        return true;
    lock.unlock();
    m_callback(m_handle, nullptr, 0);
    return true;
}

bool CaptureStream::deliver(std::vector<std::int16_t>& block)
{
    std::unique_lock lock(mutex());
    if (freed())
        return false;
    if (m_state == Activity::Stopped)
        return true;
    m_quietSince = std::chrono::steady_clock::now();
    m_buffered.append(block.data(), block.size());
    // A capture with a callback or an encoder and no mixer to pull it reads
    // itself, so every byte reaches its encoder as it arrives.
    if (!mixed() && (m_callback || encoderHandle() != 0)) {
        block.resize(m_buffered.size());
        const std::int64_t got = getData(block.data(), static_cast<std::uint32_t>(block.size() * 2));
        block.resize(got > 0 ? static_cast<std::size_t>(got) / 2 : 0);
        // A sync callback may have freed it.
        if (freed())
            return false;
    }
    if (!m_callback || block.empty())
        return true;
    lock.unlock();
    if (m_callback(m_handle, block.data(), static_cast<std::uint32_t>(block.size() * 2)))
        return true;
    lock.lock();
    if (!freed() && m_state != Activity::Stopped)
        stopCapture();
    return true;
}

} // namespace zv::engine
