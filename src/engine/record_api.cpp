// Entry points of engine.h: capture devices and captures.

#include "engine/engine.h"

#include "engine/capture_stream.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/sdl_audio_subsystem.h"
#include "engine/sdl_capture.h"

#include <algorithm>
#include <chrono>

namespace zv::engine {
namespace {

constexpr int MaxRecordRate = 384000;

CaptureStream* asCapture(const LockedChannel& channel)
{
    return channel ? dynamic_cast<CaptureStream*>(&*channel) : nullptr;
}

} // namespace

std::vector<RecordDeviceInfo> recordGetDevices()
{
    const auto names = SdlCapture::devices();
    if (!names)
        return {};
    std::vector<RecordDeviceInfo> devices;
    for (const std::string& name : *names)
        devices.push_back(RecordDeviceInfo { name, true });
    setError(Ok);
    return devices;
}

bool recordInit(int device)
{
    {
        const EngineLock engine;
        if (engine->recordDevice)
            return fail(AlreadyInitialised, false);
    }
    // Starting SDL's audio and listing devices talk to the sound server: no
    // lock is held meanwhile.
    auto subsystem = std::make_unique<SdlAudioSubsystem>();
    if (!subsystem->ready())
        return fail(NoDevice, false);
    std::string name;
    if (device != DefaultDevice) {
        const auto names = SdlCapture::devices();
        if (!names || device < 0 || static_cast<std::size_t>(device) >= names->size())
            return fail(NoDevice, false);
        name = (*names)[static_cast<std::size_t>(device)];
    }
    const EngineLock engine;
    if (engine->recordDevice)
        return fail(AlreadyInitialised, false);
    engine->recordDevice = std::move(name);
    engine->recordSubsystem = std::move(subsystem);
    setError(Ok);
    return true;
}

bool recordFree()
{
    // Quits SDL's audio, if it is the last holder, after the lock is released.
    std::unique_ptr<SdlAudioSubsystem> subsystem;
    const EngineLock engine;
    if (!engine->recordDevice)
        return fail(NotInitialised, false);
    engine->recordDevice.reset();
    subsystem = std::move(engine->recordSubsystem);
    setError(Ok);
    return true;
}

Handle recordStart(int rate, int channels, std::uint32_t flags, RecordCallback callback)
{
    if (rate <= 0 || rate > MaxRecordRate || channels < 1 || channels > 2 || (flags & ~RecordPause) != 0)
        return fail(BadParameter, Handle { 0 });
    std::string device;
    {
        const EngineLock engine;
        if (!engine->initialised || !engine->recordDevice)
            return fail(NotInitialised, Handle { 0 });
        device = *engine->recordDevice;
    }
    auto capture = CaptureStream::open(device, rate, channels, std::move(callback));
    if (!capture)
        return 0;
    const Handle handle = addChannel(capture);
    if (handle == 0)
        return 0;
    capture->start(handle, (flags & RecordPause) != 0);
    setError(Ok);
    return handle;
}

std::int64_t recordGetAvailable(Handle handle)
{
    const LockedChannel channel(handle);
    const CaptureStream* capture = asCapture(channel);
    if (!capture)
        return fail(BadHandle, std::int64_t { -1 });
    setError(Ok);
    return static_cast<std::int64_t>(capture->bufferedBytes());
}

std::int64_t recordWaitData(Handle handle, std::uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto channel = lookupChannel(handle);
    auto* capture = dynamic_cast<CaptureStream*>(channel.get());
    if (!capture)
        return fail(BadHandle, std::int64_t { -1 });
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Waits without the channel's lock, which readers and the capture's
        // thread need meanwhile.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        const bool open = capture->waitForData(std::max(left, std::chrono::milliseconds(0))).has_value();
        // Under it, a block the capture's thread reads through itself is
        // never seen half-way.
        std::uint64_t bytes = 0;
        bool freed = false;
        {
            const std::lock_guard lock(channel->mutex());
            freed = channel->freed();
            bytes = freed ? 0 : capture->bufferedBytes();
        }
        if (bytes > 0) {
            setError(Ok);
            return static_cast<std::int64_t>(bytes);
        }
        if (!open || freed)
            return fail(Ended, std::int64_t { -1 });
        if (Clock::now() >= until) {
            setError(Ok);
            return 0;
        }
    }
}

} // namespace zv::engine
