/*
 * Opens SDL's default output in stereo 16-bit at the given rate with 512-frame periods, then
 * unpauses it. SDL's thread then calls callback(), which hands the buffer to the pull counted in
 * frames. Either failure records NoDevice and returns nullptr, and the half-built device is freed
 * on return.
 */
#include "engine/output/sdl_device.h"

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/libraries/sdl_library.h"

namespace zv::engine {
namespace {

// About 12 ms at 44.1 kHz: the sound lags a pull by at most this much.
constexpr Uint16 PullFrames = 512;
constexpr int FrameBytes = 4;

} // namespace

std::unique_ptr<SdlDevice> SdlDevice::open(int rate, Pull pull)
{
    auto device = std::make_unique<SdlDevice>(Key {}, std::move(pull));
    if (!device->m_subsystem.ready())
        return fail(NoDevice, std::unique_ptr<SdlDevice> {});
    SDL_AudioSpec wanted {};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = PullFrames;
    wanted.callback = &SdlDevice::callback;
    // Points at the object the unique_ptr owns, so it stays valid while SDL calls back; the
    // destructor closes the device before the object goes.
    wanted.userdata = device.get();
    SDL_AudioSpec obtained {};
    // No changes are allowed, so SDL converts to the wanted spec and the callback always gets
    // stereo 16-bit.
    device->m_device = sdlLibrary()->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->m_device == 0)
        return fail(NoDevice, std::unique_ptr<SdlDevice> {});
    sdlLibrary()->PauseAudioDevice(device->m_device, 0);
    return device;
}

SdlDevice::SdlDevice(Key, Pull pull)
    : m_pull(std::move(pull))
{
}

SdlDevice::~SdlDevice()
{
    // Waits for SDL's thread, so no pull runs afterwards.
    if (m_device != 0)
        sdlLibrary()->CloseAudioDevice(m_device);
}

void SDLCALL SdlDevice::callback(void* self, Uint8* stream, int bytes)
{
    // Four bytes per frame, two channels of 16 bits: 2048 bytes are 512 frames.
    static_cast<SdlDevice*>(self)->m_pull(
        reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes / FrameBytes));
}

} // namespace zv::engine
