// Entry points of engine.h: opening and freeing streams, their positions and
// their data.

#include "engine/engine.h"

#include "engine/capture/capture_stream.h"
#include "engine/decoding/file_stream.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/mixing/channel.h"
#include "engine/mixing/mixer.h"
#include "engine/output/output.h"
#include "engine/processes/encoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zv::engine {
namespace {

// wmaOnly is passed through to FileStream::open; only streamCreateWmaFile sets it.
Handle createFileStream(const std::string& path, std::uint32_t flags, bool wmaOnly)
{
    {
        const EngineLock engine;
        if (!engine->initialised)
            return fail(NotInitialised, Handle { 0 });
    }
    // Opening may index a whole file: no lock is held meanwhile.
    auto stream = FileStream::open(path, flags, wmaOnly);
    // A failed open returns 0 without setting an error here.
    if (!stream)
        return 0;
    return addChannel(std::move(stream));
}

// A source leaves its mixer before it is marked freed, so no mix renders it
// afterwards.
void leaveMixer(Handle source, Handle mixerHandle)
{
    const LockedChannel locked(mixerHandle);
    // A mixer freed meanwhile yields no channel, and nothing is done.
    if (auto* mixer = locked ? dynamic_cast<Mixer*>(&*locked) : nullptr)
        mixer->removeSource(source);
}

// Lets a freed mixer's sources go; returns those to free with it. The
// mixer's lock held.
std::vector<Handle> releaseSources(Mixer& mixer, Handle mixerHandle)
{
    const auto released = mixer.releaseSources();
    std::vector<Handle> autoFree;
    const EngineLock engine;
    for (const Mixer::Released& source : released) {
        // An entry is erased only while it still names this mixer, so a source that has joined
        // another mixer keeps its entry.
        const auto it = engine->mixerOf.find(source.handle);
        if (it != engine->mixerOf.end() && it->second == mixerHandle)
            engine->mixerOf.erase(it);
        if (source.autoFree)
            autoFree.push_back(source.handle);
    }
    return autoFree;
}

} // namespace

Handle streamCreateFile(const std::string& path, std::uint32_t flags)
{
    return createFileStream(path, flags, false);
}

Handle streamCreateWmaFile(const std::string& path, std::uint32_t flags)
{
    return createFileStream(path, flags, true);
}

bool streamFree(Handle stream)
{
    // Stops when the last reference goes, after the locks are released.
    std::shared_ptr<Encoder> encoder;
    std::shared_ptr<Channel> channel;
    Handle mixer = 0;
    {
        const EngineLock engine;
        const auto it = engine->channels.find(stream);
        if (it == engine->channels.end())
            return fail(BadHandle, false);
        // Moved out of the map, so the object lives until this call ends while the handle is
        // already unknown to every lookup.
        channel = std::move(it->second);
        engine->channels.erase(it);
        // Effects and an encoder bound to the channel are dropped with its handle; the encoder
        // itself is only held in encoder.
        std::erase_if(
            engine->effects, [stream](const auto& entry) { return entry.second.channel == stream; });
        const auto enc = std::find_if(engine->encoders.begin(), engine->encoders.end(),
            [stream](const auto& entry) { return entry.second.channel == stream; });
        if (enc != engine->encoders.end()) {
            encoder = enc->second.encoder;
            engine->encoders.erase(enc);
        }
        // Leaves the output's mix under the engine lock, before anything below waits for the
        // channel's lock.
        if (engine->output)
            engine->output->mix().remove(channel.get());
        if (const auto it = engine->mixerOf.find(stream); it != engine->mixerOf.end()) {
            mixer = it->second;
            engine->mixerOf.erase(it);
        }
    }
    if (mixer != 0)
        leaveMixer(stream, mixer);
    std::vector<Handle> sources;
    // Waits for a callback of the channel in progress on another thread.
    {
        const std::lock_guard lock(channel->mutex());
        channel->markFreed();
        // A freed mixer lets go of its sources here, under its own lock, so a mix in progress
        // never sees them half-released.
        if (auto* freedMixer = dynamic_cast<Mixer*>(channel.get()))
            sources = releaseSources(*freedMixer, stream);
    }
    for (const Handle source : sources)
        streamFree(source);
    // Closed last, outside every lock.
    if (auto* capture = dynamic_cast<CaptureStream*>(channel.get()))
        capture->close();
    setError(Ok);
    return true;
}

bool channelGetInfo(Handle handle, ChannelInfo& info)
{
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    info = channel->info();
    setError(Ok);
    return true;
}

std::uint64_t channelGetLength(Handle handle)
{
    const LockedChannel channel(handle);
    if (!channel)
        return NoPosition;
    const std::int64_t frames = channel->lengthFrames();
    // A negative length, one the channel cannot tell, fails with NotAvailable.
    if (frames < 0)
        return fail(NotAvailable, NoPosition);
    setError(Ok);
    return static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channel->frameBytes());
}

std::uint64_t channelGetPosition(Handle handle)
{
    const LockedChannel channel(handle);
    if (!channel)
        return NoPosition;
    const std::int64_t frames
        = channel->isDecode() ? channel->positionFrames() : channel->playbackPositionFrames(heardFrame());
    if (frames < 0)
        return fail(NotAvailable, NoPosition);
    setError(Ok);
    return static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channel->frameBytes());
}

bool channelSetPosition(Handle handle, std::uint64_t bytes)
{
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    // Bytes are rounded down to whole frames: with 4-byte frames, 10 bytes is frame 2.
    const auto frame = bytes / static_cast<std::uint64_t>(channel->frameBytes());
    if (frame > static_cast<std::uint64_t>(INT64_MAX))
        return fail(BadPosition, false);
    if (!channel->setPositionFrames(static_cast<std::int64_t>(frame)))
        return false;
    setError(Ok);
    return true;
}

double channelBytes2Seconds(Handle handle, std::uint64_t bytes)
{
    const LockedChannel channel(handle);
    if (!channel)
        return -1.0;
    const auto frames = bytes / static_cast<std::uint64_t>(channel->frameBytes());
    setError(Ok);
    // With 4-byte frames at 44100 Hz, 176400 bytes is 44100 frames, 1.0 s; a partial frame is
    // dropped.
    return static_cast<double>(frames) / channel->rate();
}

std::uint64_t channelSeconds2Bytes(Handle handle, double seconds)
{
    const LockedChannel channel(handle);
    if (!channel)
        return NoPosition;
    if (!std::isfinite(seconds) || seconds < 0)
        return fail(BadParameter, NoPosition);
    // A tiny allowance keeps exact values such as 0.3 s x 44100 from
    // rounding down a whole frame through binary fractions.
    const double frames = std::floor(seconds * channel->rate() + 1e-6);
    // Keeps the frame count within the range of a 64-bit integer before the cast.
    if (frames >= 9.0e18)
        return fail(BadParameter, NoPosition);
    setError(Ok);
    return static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channel->frameBytes());
}

std::int64_t channelGetData(Handle handle, void* buffer, std::uint32_t bytes)
{
    const LockedChannel channel(handle);
    if (!channel)
        return -1;
    if (!buffer)
        return fail(BadParameter, std::int64_t { -1 });
    const std::int64_t got = channel->getData(buffer, bytes);
    // Ok is set only for a non-negative count; a failed read returns its own negative value.
    if (got >= 0)
        setError(Ok);
    return got;
}

} // namespace zv::engine
