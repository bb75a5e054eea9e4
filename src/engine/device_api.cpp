// Entry points of engine.h: the output device and the engine's life.

#include "engine/engine.h"

#include "engine/capture/capture_stream.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/libraries/ffmpeg_library.h"
#include "engine/libraries/sdl_audio_subsystem.h"
#include "engine/mixing/channel.h"
#include "engine/output/output.h"
#include "engine/processes/encoder.h"

namespace zv::engine {

bool init(int device, int rate)
{
    const EngineLock engine;
    if (engine->initialised)
        return fail(AlreadyInitialised, false);
    if (rate <= 0)
        return fail(BadParameter, false);
    if (device != DefaultDevice && device != NoSoundDevice)
        return fail(NoDevice, false);
    auto output = Output::open(device, rate);
    if (!output)
        return false;
    engine->output = std::move(output);
    engine->initialised = true;
    setError(Ok);
    return true;
}

bool shutdown()
{
    std::unique_ptr<Output> output;
    std::unordered_map<Handle, std::shared_ptr<Channel>> channels;
    std::unordered_map<Handle, EffectEntry> effects;
    std::unordered_map<Handle, EncoderEntry> encoders;
    std::unique_ptr<SdlAudioSubsystem> recordSubsystem;
    {
        const EngineLock engine;
        if (!engine->initialised)
            return fail(NotInitialised, false);
        // The mixing thread cannot wait for itself.
        if (engine->output->onMixingThread())
            return fail(BadParameter, false);
        output = std::move(engine->output);
        channels.swap(engine->channels);
        effects.swap(engine->effects);
        encoders.swap(engine->encoders);
        engine->mixerOf.clear();
        engine->recordDevice.reset();
        recordSubsystem = std::move(engine->recordSubsystem);
        engine->initialised = false;
    }
    // Silences the device and waits for a callback still running; one that
    // calls the engine meanwhile finds no handles.
    output.reset();
    for (const auto& [handle, channel] : channels) {
        {
            const std::lock_guard lock(channel->mutex());
            channel->markFreed();
        }
        if (auto* capture = dynamic_cast<CaptureStream*>(channel.get()))
            capture->close();
    }
    // Encoders before channels: stopping one closes its input and waits for
    // its file.
    encoders.clear();
    setError(Ok);
    return true;
}

void loadDecodersInBackground()
{
    loadFfmpegInBackground();
}

} // namespace zv::engine
