// Entry points of engine.h: capture devices and captures.

#include "engine/engine.h"

#include "engine/capture/capture_devices.h"
#include "engine/capture/capture_stream.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/libraries/sdl_audio_subsystem.h"

#include <algorithm>
#include <chrono>

namespace zv::engine {
namespace {

// The highest rate recordStart accepts: 384000 passes, 384001 fails with BadParameter.
constexpr int MaxRecordRate = 384000;

// Null both for an unknown handle and for a channel that is not a capture, so callers report
// BadHandle either way.
CaptureStream* asCapture(const LockedChannel& channel)
{
    return channel ? dynamic_cast<CaptureStream*>(&*channel) : nullptr;
}

} // namespace

std::vector<RecordDeviceInfo> recordGetDevices()
{
    const auto found = captureDevices();
    // On failure the empty list goes back without Ok being set here.
    if (!found)
        return {};
    std::vector<RecordDeviceInfo> devices;
    for (const CaptureDeviceEntry& device : *found)
        devices.push_back(RecordDeviceInfo { device.name, true });
    setError(Ok);
    return devices;
}

bool recordInit(int device)
{
    {
        const EngineLock engine;
        // Checked early to fail before touching the server, and checked again before storing,
        // since the lock is dropped in between and another call may initialise meanwhile.
        if (engine->recordDevice)
            return fail(AlreadyInitialised, false);
    }
    // Listing devices and starting SDL's audio talk to the sound server: no
    // lock is held meanwhile.
    CaptureDeviceEntry chosen { {}, {}, capturesFromServer() };
    // The default keeps an empty name, its last field taken from capturesFromServer(); only an
    // explicit index lists devices, and a negative or out-of-range one, e.g. 3 of three devices,
    // fails with NoDevice.
    if (device != DefaultDevice) {
        const auto devices = captureDevices();
        if (!devices || device < 0 || static_cast<std::size_t>(device) >= devices->size())
            return fail(NoDevice, false);
        chosen = (*devices)[static_cast<std::size_t>(device)];
    }
    std::unique_ptr<SdlAudioSubsystem> subsystem;
    // SDL's audio is started only for a device not reached through the server, and it is kept in
    // the engine state until recordFree.
    if (!chosen.fromServer) {
        subsystem = std::make_unique<SdlAudioSubsystem>();
        if (!subsystem->ready())
            return fail(NoDevice, false);
    }
    const EngineLock engine;
    if (engine->recordDevice)
        return fail(AlreadyInitialised, false);
    engine->recordDevice = std::move(chosen);
    engine->recordSubsystem = std::move(subsystem);
    setError(Ok);
    return true;
}

bool recordFree()
{
    // Quits SDL's audio, if it is the last holder, after the lock is released.
    std::unique_ptr<SdlAudioSubsystem> subsystem;
    // Locals are destroyed in reverse order, so this lock is released before subsystem is
    // destroyed.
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
    // Channels must be 1 or 2, and RecordPause is the only flag bit allowed.
    if (rate <= 0 || rate > MaxRecordRate || channels < 1 || channels > 2 || (flags & ~RecordPause) != 0)
        return fail(BadParameter, Handle { 0 });
    CaptureDeviceEntry device;
    {
        const EngineLock engine;
        if (!engine->initialised || !engine->recordDevice)
            return fail(NotInitialised, Handle { 0 });
        // A copy, so the device can be opened after the lock is released even if recordFree resets
        // the entry meanwhile.
        device = *engine->recordDevice;
    }
    auto capture = CaptureStream::open(device, rate, channels, std::move(callback));
    // A failed open returns 0 without setting an error here.
    if (!capture)
        return 0;
    const Handle handle = addChannel(capture);
    if (handle == 0)
        return 0;
    // Started only once it has its handle; RecordPause makes it start paused.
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

bool recordGetTiming(Handle handle, RecordTiming& timing)
{
    const LockedChannel channel(handle);
    CaptureStream* capture = asCapture(channel);
    if (!capture)
        return fail(BadHandle, false);
    if (!capture->timing(timing))
        return false;
    setError(Ok);
    return true;
}

bool recordPlayAlong(Handle handle, Handle channelHandle, std::uint32_t queueMs)
{
    // 10 to 2000 ms inclusive.
    if (queueMs < 10 || queueMs > 2000)
        return fail(BadParameter, false);
    std::shared_ptr<Channel> source = lookupChannel(channelHandle);
    // A freed source fails like an unknown one.
    if (!source || source->freed())
        return fail(BadHandle, false);
    const LockedChannel channel(handle);
    CaptureStream* capture = asCapture(channel);
    if (!capture)
        return fail(BadHandle, false);
    {
        const std::lock_guard lock(source->mutex());
        // The play-along must be a decoding channel outside any mixer with the capture's rate and
        // channel count: a 48000 Hz source fails for a 44100 Hz capture.
        if (!source->isDecode() || source->mixed() || source->rate() != capture->rate()
            || source->channels() != capture->channels())
            return fail(BadParameter, false);
    }
    if (!capture->playAlong(std::move(source), static_cast<int>(queueMs)))
        return false;
    setError(Ok);
    return true;
}

std::int64_t recordWaitData(Handle handle, std::uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // A shared pointer, not a locked channel, keeps the object alive across the wait even if
    // streamFree runs meanwhile.
    const auto channel = lookupChannel(handle);
    auto* capture = dynamic_cast<CaptureStream*>(channel.get());
    if (!capture)
        return fail(BadHandle, std::int64_t { -1 });
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Waits without the channel's lock, which readers and the capture's
        // thread need meanwhile.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // Clamped at zero, so a passed deadline still polls once.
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
        // Data comes before the end: bytes still buffered after the capture closes are reported
        // before Ended.
        if (bytes > 0) {
            setError(Ok);
            return static_cast<std::int64_t>(bytes);
        }
        if (!open || freed)
            return fail(Ended, std::int64_t { -1 });
        // A timeout with nothing buffered returns 0 with Ok, telling it apart from Ended's -1.
        if (Clock::now() >= until) {
            setError(Ok);
            return 0;
        }
    }
}

} // namespace zv::engine
