/*
 * Wraps one SDL capture device. open() builds the object first so that its address can go to SDL
 * as the callback's userdata, then opens the device with the requested spec. SDL's thread runs
 * callback(), which hands each block to the sink and adds its frames to the atomic counter that
 * timing() reads.
 */
#include "engine/capture/sdl_capture.h"

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/libraries/sdl_library.h"

namespace zv::engine {
namespace {

// About 23 ms at 44.1 kHz: the size of the blocks a capture hands on.
constexpr Uint16 BlockFrames = 1024;

} // namespace

std::optional<std::vector<std::string>> SdlCapture::devices()
{
    // The local subsystem keeps SDL's audio running only for the listing.
    const SdlAudioSubsystem subsystem;
    if (!subsystem.ready())
        return fail(NoDevice, std::optional<std::vector<std::string>> {});
    const SdlLibrary& sdl = *sdlLibrary();
    std::vector<std::string> names;
    const int count = sdl.GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        // Devices whose name SDL cannot give are skipped.
        if (const char* name = sdl.GetAudioDeviceName(i, 1))
            names.emplace_back(name);
    }
    return names;
}

std::unique_ptr<SdlCapture> SdlCapture::open(const std::string& device, int rate, int channels, Sink sink)
{
    auto capture = std::make_unique<SdlCapture>(Key {}, std::move(sink), channels);
    if (!capture->m_subsystem.ready())
        return fail(NoDevice, std::unique_ptr<SdlCapture> {});
    SDL_AudioSpec wanted {};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = BlockFrames;
    wanted.callback = &SdlCapture::callback;
    wanted.userdata = capture.get();
    SDL_AudioSpec obtained {};
    // With no allowed changes SDL converts to the wanted spec, so obtained is never read; the 1
    // asks for a capture device.
    capture->m_device
        = sdlLibrary()->OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &wanted, &obtained, 0);
    if (capture->m_device == 0)
        return fail(NoDevice, std::unique_ptr<SdlCapture> {});
    return capture;
}

SdlCapture::SdlCapture(Key, Sink sink, int channels)
    : m_sink(std::move(sink))
    , m_channels(channels)
{
}

SdlCapture::~SdlCapture()
{
    if (m_device != 0)
        sdlLibrary()->CloseAudioDevice(m_device);
}

void SdlCapture::pause(bool paused)
{
    sdlLibrary()->PauseAudioDevice(m_device, paused ? 1 : 0);
}

void SDLCALL SdlCapture::callback(void* self, Uint8* stream, int bytes)
{
    auto* capture = static_cast<SdlCapture*>(self);
    const auto samples = static_cast<std::size_t>(bytes) / 2;
    // bytes / 2 is the count of 16-bit samples; for example, 4096 bytes in stereo are 2048
    // samples, or 1024 frames.
    capture->m_sink(reinterpret_cast<const std::int16_t*>(stream), samples);
    capture->m_delivered
        += static_cast<std::int64_t>(samples / static_cast<std::size_t>(capture->m_channels));
}

} // namespace zv::engine
