#pragma once
// The capture-device port over our engine's recording side.

#include "recorder/capture_device_port.h"

class TEngineCaptureDevices : public TCaptureDevicePort {
public:
    std::vector<zv::engine::RecordDeviceInfo> Devices() override;
    bool Init(int device) override;
    void Free() override;
    int LastError() override;
};
