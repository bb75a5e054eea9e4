/*
 * Chooses between the sound server and SDL. captureDevices lists the server's sources only when
 * SDL would use a server and both the connection and the source listing succeed; otherwise it
 * falls back to SDL's device names. openCaptureDevice opens the entry's backend by its fromServer
 * flag.
 */
#include "engine/capture/capture_devices.h"

#include "engine/capture/pulse_capture.h"
#include "engine/capture/pulse_connection.h"
#include "engine/capture/sdl_capture.h"
#include "engine/engine.h"
#include "engine/error.h"

#include <cstdlib>
#include <string_view>

namespace zv::engine {
namespace {

// SDL's own choice: with no driver named it prefers a sound server.
bool sdlWouldUseServer()
{
    const char* named = std::getenv("SDL_AUDIODRIVER");
    if (!named || !*named)
        return true;
    const std::string_view drivers(named);
    // With no comma find gives npos and the whole value is kept: "pulseaudio,alsa" yields
    // "pulseaudio", "alsa" stays "alsa".
    const std::string_view first = drivers.substr(0, drivers.find(','));
    return first == "pulseaudio" || first == "pipewire";
}

} // namespace

bool capturesFromServer()
{
    // The connection is opened only to see whether a server answers and is dropped at once.
    return sdlWouldUseServer() && PulseConnection::open() != nullptr;
}

std::optional<std::vector<CaptureDeviceEntry>> captureDevices()
{
    // A server that does not answer, or whose sources cannot be listed, leads to SDL's devices
    // instead.
    if (sdlWouldUseServer()) {
        if (const auto connection = PulseConnection::open()) {
            if (const auto sources = connection->sources()) {
                std::vector<CaptureDeviceEntry> devices;
                for (const PulseConnection::Source& source : *sources)
                    devices.push_back({ source.description, source.name, true });
                return devices;
            }
        }
    }
    const auto names = SdlCapture::devices();
    if (!names)
        return std::nullopt;
    std::vector<CaptureDeviceEntry> devices;
    for (const std::string& name : *names)
        devices.push_back({ name, name, false });
    return devices;
}

std::unique_ptr<CaptureDevice> openCaptureDevice(
    const CaptureDeviceEntry& device, int rate, int channels, CaptureDevice::Sink sink)
{
    if (device.fromServer)
        return PulseCapture::open(device.id, rate, channels, std::move(sink));
    return SdlCapture::open(device.id, rate, channels, std::move(sink));
}

} // namespace zv::engine
