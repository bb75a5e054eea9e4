// Entry points of engine.h: tempo streams.

#include "engine/engine.h"

#include "engine/capture/capture_stream.h"
#include "engine/decoding/tempo_stream.h"
#include "engine/engine_state.h"
#include "engine/error.h"

namespace zv::engine {

Handle tempoCreate(Handle sourceHandle, std::uint32_t flags)
{
    const auto source = lookupChannel(sourceHandle);
    if (!source)
        return 0;
    // Its reads stop whenever nothing is captured yet, which a tempo stream
    // would take for the end.
    if (dynamic_cast<const CaptureStream*>(source.get()))
        return fail(BadParameter, Handle { 0 });
    std::shared_ptr<TempoStream> tempo;
    {
        const std::lock_guard lock(source->mutex());
        if (source->freed())
            return fail(BadHandle, Handle { 0 });
        tempo = TempoStream::create(source, flags);
    }
    if (!tempo)
        return 0;
    return addChannel(std::move(tempo));
}

float tempoGetRateRatio(Handle handle)
{
    const LockedChannel channel(handle);
    if (!channel)
        return 0.0f;
    const auto* tempo = dynamic_cast<const TempoStream*>(&*channel);
    if (!tempo)
        return fail(BadHandle, 0.0f);
    setError(Ok);
    return tempo->rateRatio();
}

Handle tempoGetSource(Handle handle)
{
    const EngineLock engine;
    const auto it = engine->channels.find(handle);
    // The type and the source of a channel never change: no channel lock.
    const auto* tempo
        = it == engine->channels.end() ? nullptr : dynamic_cast<const TempoStream*>(it->second.get());
    if (!tempo)
        return fail(BadHandle, Handle { 0 });
    const auto source = tempo->source();
    for (const auto& [sourceHandle, channel] : engine->channels) {
        if (channel == source) {
            setError(Ok);
            return sourceHandle;
        }
    }
    // The source's handle was freed; the tempo stream still holds the object.
    return fail(BadHandle, Handle { 0 });
}

} // namespace zv::engine
