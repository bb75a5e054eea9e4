#pragma once
// What the recording-input models need of the engine's capture side: its
// device list and the choice of the device captures open. The engine stands
// behind it in the program (TEngineCaptureDevices); tests put a fake there.

#include "engine/engine.h"

#include <vector>

class TCaptureDevicePort {
public:
    virtual ~TCaptureDevicePort() = default;

    // In the order Init numbers them.
    virtual std::vector<zv::engine::RecordDeviceInfo> Devices() = 0;
    // Chooses the device (or zv::engine::DefaultDevice) later captures open.
    virtual bool Init(int device) = 0;
    // Forgets the choice; harmless when there is none.
    virtual void Free() = 0;
    // The engine's code for the last call that failed.
    virtual int LastError() = 0;
};
