// Entry points of engine.h: playback, attributes and syncs.

#include "engine/engine.h"

#include "engine/capture/capture_stream.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/mixing/channel.h"
#include "engine/output/output.h"

#include <algorithm>
#include <cmath>

namespace zv::engine {
namespace {

// A capture is pulled like a decode channel, but plays, pauses and stops as
// its device does.
CaptureStream* asCapture(const LockedChannel& channel)
{
    return dynamic_cast<CaptureStream*>(&*channel);
}

} // namespace

// Reports a capture's activity from its device, a decode channel's own activity, and any other
// channel's activity as heard at the output's current frame. A handle that locks no channel gives
// Stopped without recording Ok.
Activity channelIsActive(Handle handle)
{
    const LockedChannel channel(handle);
    if (!channel)
        return Activity::Stopped;
    setError(Ok);
    if (const auto* capture = asCapture(channel))
        return capture->captureActivity();
    return channel->isDecode() ? channel->activity() : channel->heardActivity(heardFrame());
}

bool channelPlay(Handle handle, bool restart)
{
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    if (auto* capture = asCapture(channel)) {
        if (!capture->resumeCapture())
            return false;
        setError(Ok);
        return true;
    }
    // Only captures and playing channels respond to play, pause and stop; a decode channel is
    // refused with DecodeOnly.
    if (channel->isDecode())
        return fail(DecodeOnly, false);
    int rate = 0;
    std::int64_t startFrame = 0;
    {
        const EngineLock engine;
        if (!engine->output)
            return fail(NotInitialised, false);
        rate = engine->output->rate();
        // Started by a callback: the sound goes on from the callback's frame.
        if (engine->output->onMixingThread())
            startFrame = engine->output->mix().cursor();
    }
    // Outside a mixing-thread callback startFrame stays 0; inside one it is the mix cursor, so the
    // sound starts at the callback's frame.
    if (!channel->play(restart, rate, startFrame))
        return false;
    setError(Ok);
    return true;
}

bool channelPause(Handle handle)
{
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    if (auto* capture = asCapture(channel)) {
        if (!capture->pauseCapture())
            return false;
        setError(Ok);
        return true;
    }
    if (channel->isDecode())
        return fail(DecodeOnly, false);
    if (!channel->pause())
        return false;
    setError(Ok);
    return true;
}

bool channelStop(Handle handle)
{
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    if (auto* capture = asCapture(channel)) {
        capture->stopCapture();
        setError(Ok);
        return true;
    }
    if (channel->isDecode())
        return fail(DecodeOnly, false);
    channel->stop();
    setError(Ok);
    return true;
}

bool channelSetAttribute(Handle handle, Attribute attribute, float value)
{
    const LockedChannel channel(handle);
    // An unknown handle and a refused attribute both return false; setAttribute decides which
    // attributes and values it takes.
    if (!channel || !channel->setAttribute(attribute, value))
        return false;
    setError(Ok);
    return true;
}

bool channelGetAttribute(Handle handle, Attribute attribute, float& value)
{
    const LockedChannel channel(handle);
    if (!channel || !channel->getAttribute(attribute, value))
        return false;
    setError(Ok);
    return true;
}

bool channelSlideAttribute(Handle handle, Attribute attribute, float target, std::uint32_t ms)
{
    // Only Volume can slide. Non-finite targets are refused before the handle is looked up, so
    // they report BadParameter even for an unknown handle.
    if (attribute != Attribute::Volume || !std::isfinite(target))
        return fail(BadParameter, false);
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    if (asCapture(channel))
        return fail(BadParameter, false);
    // The target is clamped, not refused: 1.5 slides to 1.0 and -0.2 to 0.0.
    channel->volume().slide(std::clamp(target, 0.0f, 1.0f), ms);
    setError(Ok);
    return true;
}

Handle channelSetSync(Handle handle, SyncType type, std::uint64_t param, SyncCallback callback)
{
    if (!callback || (type != SyncType::End && type != SyncType::Position))
        return fail(BadParameter, Handle { 0 });
    const LockedChannel channel(handle);
    if (!channel)
        return 0;
    // param is a byte position, turned into whole frames by rounding down: with frameBytes 4, both
    // 1000 and 1003 give frame 250. The min keeps the cast to a signed frame from wrapping.
    const std::uint64_t frame = param / static_cast<std::uint64_t>(channel->frameBytes());
    const auto at = static_cast<std::int64_t>(std::min<std::uint64_t>(frame, INT64_MAX));
    const Handle sync = EngineLock()->newHandle();
    channel->syncs().add(sync, handle, type, at, std::move(callback), channel->syncPositionFrames());
    setError(Ok);
    return sync;
}

bool channelRemoveSync(Handle handle, Handle sync)
{
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    // A known channel that holds no such sync reports BadHandle.
    if (!channel->syncs().remove(sync))
        return fail(BadHandle, false);
    setError(Ok);
    return true;
}

} // namespace zv::engine
