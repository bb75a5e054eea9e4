#pragma once
// The capture devices a recording can open, and opening one. When SDL would
// play and capture through a sound server (SDL_AUDIODRIVER unset, or naming
// pulseaudio or pipewire first) and one answers, the devices are the server's
// sources, captured through its own client library so the server tells their
// timing; otherwise they are SDL's capture devices.

#include "engine/capture/capture_device.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::engine {

struct CaptureDeviceEntry {
    std::string name; // as the user sees it: "Monitor of ..." for a monitor
    std::string id; // what open takes; empty for the default device
    bool fromServer = false;
};

// Any thread. None, with NoDevice recorded, when SDL's audio cannot start.
std::optional<std::vector<CaptureDeviceEntry>> captureDevices();
// device: an entry of captureDevices(), or a default one ({} for SDL's
// default; fromServer for the server's). Opens paused. nullptr with NoDevice
// recorded when it cannot be opened.
std::unique_ptr<CaptureDevice> openCaptureDevice(
    const CaptureDeviceEntry& device, int rate, int channels, CaptureDevice::Sink sink);
// Whether captures go through the sound server, as captureDevices() would
// list them. Any thread; asks the server.
bool capturesFromServer();

} // namespace zv::engine
