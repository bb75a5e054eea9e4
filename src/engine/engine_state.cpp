/*
 * Keeps the one engine state behind one mutex, hands out handles, and turns a handle into a
 * channel. lookupChannel holds the engine's lock only for the table lookup, and LockedChannel
 * takes the channel's own lock after that lock is gone, so the engine's lock is never held while
 * waiting.
 */
#include "engine/engine_state.h"

#include "engine/error.h"
#include "engine/libraries/sdl_audio_subsystem.h"
#include "engine/mixing/channel.h"
#include "engine/output/output.h"

namespace zv::engine {
namespace {

std::mutex g_lock;
EngineState g_state;

} // namespace

Handle EngineState::newHandle()
{
    // Skips 0 when the counter wraps, since 0 is what addChannel returns on failure.
    if (++lastHandle == 0)
        ++lastHandle;
    return lastHandle;
}

EngineLock::EngineLock()
    : m_lock(g_lock)
{
}

EngineState& EngineLock::operator*() const
{
    return g_state;
}

std::shared_ptr<Channel> lookupChannel(Handle handle)
{
    const EngineLock engine;
    const auto it = engine->channels.find(handle);
    if (it == engine->channels.end())
        return fail(BadHandle, std::shared_ptr<Channel> {});
    return it->second;
}

LockedChannel::LockedChannel(Handle handle)
    : m_channel(lookupChannel(handle))
{
    if (!m_channel)
        return;
    m_lock = std::unique_lock(m_channel->mutex());
    // The channel may have been freed while this waited for its lock; its handle then counts as
    // stale.
    if (m_channel->freed()) {
        m_lock.unlock();
        m_channel.reset();
        setError(BadHandle);
    }
}

std::int64_t heardFrame()
{
    const EngineLock engine;
    return engine->output ? engine->output->heardFrame() : 0;
}

Handle addChannel(std::shared_ptr<Channel> channel)
{
    const EngineLock engine;
    if (!engine->initialised)
        return fail(NotInitialised, Handle { 0 });
    const Handle handle = engine->newHandle();
    // A decode channel only gets a handle; only a playable one joins the output's mix.
    if (!channel->isDecode())
        engine->output->mix().add(channel);
    engine->channels.emplace(handle, std::move(channel));
    setError(Ok);
    return handle;
}

} // namespace zv::engine
