#pragma once
// What the recording-input models need of the engine's capture side: its
// device list, opening the device recordings use, and its input volume. The
// engine stands behind it in the program (TEngineCaptureDevices); tests put
// a fake there.

#include <optional>
#include <string>

inline constexpr int DefaultCaptureDevice = -1;

struct TCaptureDevice {
    std::string Name;
    bool Enabled = false;
};

class TCaptureDevicePort {
public:
    virtual ~TCaptureDevicePort() = default;

    // Device n (0, 1, …) of the list; nothing past its end.
    virtual std::optional<TCaptureDevice> Device(int n) = 0;
    // Opens the device (or the default one) for the recordings to come.
    virtual bool Open(int device) = 0;
    // Closes what Open opened; harmless when nothing is open.
    virtual void Close() = 0;
    // Input volume 0..1 of the open device's recordings.
    virtual bool SetVolume(float volume) = 0;
    // The engine's code for the last call that failed.
    virtual int LastError() = 0;
};
