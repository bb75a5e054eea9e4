// Entry point of engine.h: the levels of a file stream, for drawing it.

#include "engine/engine.h"

#include "engine/decoding/file_stream.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/levels/level_sketch.h"

namespace zv::engine {

bool channelGetLevels(Handle handle, std::size_t spans, const LevelsCallback& deliver)
{
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    auto* stream = dynamic_cast<FileStream*>(&*channel);
    if (!stream)
        return fail(BadHandle, false);
    if (!stream->isDecode())
        return fail(NotDecodeChannel, false);
    if (spans == 0 || !deliver)
        return fail(BadParameter, false);
    if (!sketchLevels(*stream, spans, deliver))
        return false;
    setError(Ok);
    return true;
}

} // namespace zv::engine
