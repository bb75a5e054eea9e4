// Entry points of engine.h: mixers and their sources.
//
// A mixer's list of sources and the table of which mixer each source is in
// change together, with the mixer's lock held: a call on a source finds its
// mixer in the table, locks the mixer and then asks the mixer itself.

#include "engine/engine.h"

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/mixing/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zv::engine {
namespace {

constexpr int MaxMixerRate = 384000;
// Far beyond any mix, and safe to add to a frame number.
constexpr std::uint64_t MaxFrames = std::uint64_t { 1 } << 60;

Mixer* asMixer(const LockedChannel& channel)
{
    return channel ? dynamic_cast<Mixer*>(&*channel) : nullptr;
}

// The mixer the source is in; 0 with BadHandle or NotMixed.
Handle mixerOfSource(Handle source)
{
    const EngineLock engine;
    if (!engine->channels.contains(source))
        return fail(BadHandle, Handle { 0 });
    const auto it = engine->mixerOf.find(source);
    if (it == engine->mixerOf.end())
        return fail(NotMixed, Handle { 0 });
    return it->second;
}

std::int64_t framesOf(std::uint64_t bytes, int frameBytes)
{
    return static_cast<std::int64_t>(std::min(bytes / static_cast<std::uint64_t>(frameBytes), MaxFrames));
}

} // namespace

Handle mixerCreate(int rate, int channels, std::uint32_t flags)
{
    if (rate <= 0 || rate > MaxMixerRate || channels != 2
        || (flags & ~(StreamDecode | MixerEndWhenEmpty)) != 0)
        return fail(BadParameter, Handle { 0 });
    return addChannel(Mixer::create(rate, flags));
}

bool mixerAddSource(Handle mixerHandle, Handle sourceHandle, std::uint32_t flags, std::uint64_t delayBytes)
{
    if ((flags & ~MixerAutoFree) != 0)
        return fail(BadParameter, false);
    const LockedChannel locked(mixerHandle);
    Mixer* mixer = asMixer(locked);
    if (!mixer)
        return fail(BadHandle, false);
    std::shared_ptr<Channel> source;
    {
        const EngineLock engine;
        const auto it = engine->channels.find(sourceHandle);
        if (it == engine->channels.end())
            return fail(BadHandle, false);
        if (!it->second->isDecode())
            return fail(NotDecodeChannel, false);
        for (Handle outer = mixerHandle; outer != 0;) {
            if (outer == sourceHandle)
                return fail(BadParameter, false);
            const auto up = engine->mixerOf.find(outer);
            outer = up == engine->mixerOf.end() ? 0 : up->second;
        }
        if (engine->mixerOf.contains(sourceHandle))
            return fail(AlreadyMixed, false);
        engine->mixerOf.emplace(sourceHandle, mixerHandle);
        source = it->second;
    }
    mixer->addSource(sourceHandle, std::move(source), (flags & MixerAutoFree) != 0,
        framesOf(delayBytes, mixer->frameBytes()));
    setError(Ok);
    return true;
}

bool mixerRemoveSource(Handle source)
{
    const Handle mixerHandle = mixerOfSource(source);
    if (mixerHandle == 0)
        return false;
    const LockedChannel locked(mixerHandle);
    Mixer* mixer = asMixer(locked);
    // Gone meanwhile: freed with its mixer, or taken out by another thread.
    if (!mixer || !mixer->removeSource(source))
        return fail(NotMixed, false);
    {
        const EngineLock engine;
        engine->mixerOf.erase(source);
    }
    setError(Ok);
    return true;
}

bool mixerSetEnvelope(Handle source, const EnvelopeNode* nodes, int count)
{
    const Handle mixerHandle = mixerOfSource(source);
    if (mixerHandle == 0)
        return false;
    if (count < 0 || (count > 0 && !nodes))
        return fail(BadParameter, false);
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(nodes[i].volume) || nodes[i].volume < 0
            || (i > 0 && nodes[i].position < nodes[i - 1].position))
            return fail(BadParameter, false);
    }
    const LockedChannel locked(mixerHandle);
    Mixer* mixer = asMixer(locked);
    if (!mixer)
        return fail(NotMixed, false);
    std::vector<VolumeEnvelope::Node> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        frames.push_back(
            VolumeEnvelope::Node { framesOf(nodes[i].position, mixer->frameBytes()), nodes[i].volume });
    if (!mixer->setEnvelope(source, std::move(frames)))
        return fail(NotMixed, false);
    setError(Ok);
    return true;
}

Handle mixerGetMixer(Handle source)
{
    const Handle mixer = mixerOfSource(source);
    if (mixer != 0)
        setError(Ok);
    return mixer;
}

} // namespace zv::engine
