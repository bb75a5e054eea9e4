#pragma once
// An SDL capture device, opened in 16-bit at the rate and channel count asked
// for (SDL converts from what the device gives), and the list of capture
// devices SDL offers. SDL_AUDIODRIVER chooses the driver; on PulseAudio and
// PipeWire the list holds the sound server's monitors ("Monitor of ...").

#include "engine/sdl_audio_subsystem.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::engine {

class SdlCapture {
    struct Key {
        explicit Key() = default;
    };

public:
    // Receives each captured block on SDL's capture thread: count
    // interleaved samples. It must not wait for anything that may be waiting
    // for the device (pausing or closing it).
    using Sink = std::function<void(const std::int16_t* samples, std::size_t count)>;

    // The names of the capture devices now; nullopt with NoDevice recorded
    // when SDL's audio cannot start. Any thread. Which one is the default is
    // not asked: SDL 2.26's PulseAudio driver replaces the default's name on
    // its hotplug thread while that query reads it.
    static std::optional<std::vector<std::string>> devices();

    // device: a name from devices(), empty for the default. Opens paused.
    // nullptr with NoDevice recorded when it cannot be opened.
    static std::unique_ptr<SdlCapture> open(const std::string& device, int rate, int channels, Sink sink);
    SdlCapture(Key, Sink sink);
    // Closes the device; waits for a block being handed over.
    ~SdlCapture();
    SdlCapture(const SdlCapture&) = delete;
    SdlCapture& operator=(const SdlCapture&) = delete;

    // Waits for a block being handed over.
    void pause(bool paused);

private:
    static void SDLCALL callback(void* self, Uint8* stream, int bytes);

    Sink m_sink;
    SdlAudioSubsystem m_subsystem;
    SDL_AudioDeviceID m_device = 0; // closed before the subsystem quits
};

} // namespace zv::engine
