#pragma once
// An SDL capture device, opened in 16-bit at the rate and channel count asked
// for (SDL converts from what the device gives), and the list of capture
// devices SDL offers. SDL_AUDIODRIVER chooses the driver. It knows no
// latencies: its timing counts the frames delivered.

#include "engine/capture/capture_device.h"
#include "engine/libraries/sdl_audio_subsystem.h"

#include <SDL.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::engine {

class SdlCapture final : public CaptureDevice {
    struct Key {
        explicit Key() = default;
    };

public:
    // The names of the capture devices now; nullopt with NoDevice recorded
    // when SDL's audio cannot start. Any thread. Which one is the default is
    // not asked: SDL 2.26's PulseAudio driver replaces the default's name on
    // its hotplug thread while that query reads it.
    static std::optional<std::vector<std::string>> devices();

    // device: a name from devices(), empty for the default. Opens paused.
    // nullptr with NoDevice recorded when it cannot be opened.
    static std::unique_ptr<SdlCapture> open(const std::string& device, int rate, int channels, Sink sink);
    SdlCapture(Key, Sink sink, int channels);
    // Waits for a block being handed over.
    ~SdlCapture() override;
    SdlCapture(const SdlCapture&) = delete;
    SdlCapture& operator=(const SdlCapture&) = delete;

    // Waits for a block being handed over.
    void pause(bool paused) override;
    CaptureTiming timing() override { return { m_delivered.load(), {}, {}, {} }; }

private:
    static void SDLCALL callback(void* self, Uint8* stream, int bytes);

    Sink m_sink;
    int m_channels;
    std::atomic<std::int64_t> m_delivered { 0 };
    SdlAudioSubsystem m_subsystem;
    SDL_AudioDeviceID m_device = 0; // closed before the subsystem quits
};

} // namespace zv::engine
