// Entry points of engine.h: external encoders fed from channels.

#include "engine/engine.h"

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/mixing/channel.h"
#include "engine/processes/command_line.h"
#include "engine/processes/encoder.h"

namespace zv::engine {
namespace {

// Removes the channel's encoder, if any, from the table and hands it back to
// be stopped once the locks are released.
std::shared_ptr<Encoder> takeChannelEncoder(const EngineLock& engine, const Channel& channel)
{
    const auto it = engine->encoders.find(channel.encoderHandle());
    if (it == engine->encoders.end())
        return nullptr;
    auto encoder = std::move(it->second.encoder);
    engine->encoders.erase(it);
    return encoder;
}

} // namespace

Handle encodeStart(Handle handle, const std::string& commandLine)
{
    // A replaced encoder stops when this goes, after the locks are released.
    std::shared_ptr<Encoder> replaced;
    const LockedChannel channel(handle);
    if (!channel)
        return 0;
    const auto argv = splitCommandLine(commandLine);
    if (argv.empty())
        return fail(BadParameter, Handle { 0 });
    auto encoder = Encoder::start(argv, channel->rate(), channel->channels());
    if (!encoder)
        return 0;
    Handle enc = 0;
    {
        const EngineLock engine;
        replaced = takeChannelEncoder(engine, *channel);
        enc = engine->newHandle();
        engine->encoders.emplace(enc, EncoderEntry { handle, encoder });
    }
    channel->setEncoder(enc, std::move(encoder));
    setError(Ok);
    return enc;
}

Handle encodeLaunch(const std::string& commandLine)
{
    const auto argv = splitCommandLine(commandLine);
    if (argv.empty())
        return fail(BadParameter, Handle { 0 });
    auto encoder = Encoder::launch(argv);
    if (!encoder)
        return 0;
    const EngineLock engine;
    const Handle enc = engine->newHandle();
    engine->encoders.emplace(enc, EncoderEntry { 0, std::move(encoder) });
    setError(Ok);
    return enc;
}

bool encodeAttach(Handle encoder, Handle handle)
{
    // A replaced encoder stops when this goes, after the locks are released.
    std::shared_ptr<Encoder> replaced;
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    std::shared_ptr<Encoder> attached;
    {
        const EngineLock engine;
        const auto it = engine->encoders.find(encoder);
        if (it == engine->encoders.end() || it->second.channel != 0)
            return fail(BadHandle, false);
        // The header is all an encoder waiting for its channel has been
        // sent: it fits the pipe, so this never blocks under the lock.
        if (!it->second.encoder->begin(channel->rate(), channel->channels()))
            return false;
        it->second.channel = handle;
        attached = it->second.encoder;
        replaced = takeChannelEncoder(engine, *channel);
    }
    channel->setEncoder(encoder, std::move(attached));
    setError(Ok);
    return true;
}

bool encodeStop(Handle encoder, std::string* errorOutput)
{
    std::shared_ptr<Encoder> stopped;
    Handle handle = 0;
    {
        const EngineLock engine;
        const auto it = engine->encoders.find(encoder);
        if (it == engine->encoders.end())
            return fail(BadHandle, false);
        stopped = it->second.encoder;
        handle = it->second.channel;
        engine->encoders.erase(it);
    }
    if (handle != 0) {
        const LockedChannel channel(handle);
        if (channel && channel->encoderHandle() == encoder)
            channel->clearEncoder();
    }
    // Waiting for the encoder to finish its file holds no lock.
    if (!stopped->stop(errorOutput))
        return false;
    setError(Ok);
    return true;
}

bool encodeIsActive(Handle encoder)
{
    std::shared_ptr<Encoder> running;
    {
        const EngineLock engine;
        const auto it = engine->encoders.find(encoder);
        if (it == engine->encoders.end())
            return fail(BadHandle, false);
        running = it->second.encoder;
    }
    setError(Ok);
    return running->active();
}

void encodeAbortAll()
{
    Encoder::abortAll();
}

} // namespace zv::engine
