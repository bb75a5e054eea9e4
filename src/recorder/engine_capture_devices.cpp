/*
 * Forwards each port call unchanged to the engine's recording functions, so the engine's own
 * results and error codes reach the recording-input models.
 */
#include "recorder/engine_capture_devices.h"

std::vector<zv::engine::RecordDeviceInfo> TEngineCaptureDevices::Devices()
{
    return zv::engine::recordGetDevices();
}

bool TEngineCaptureDevices::Init(int device)
{
    return zv::engine::recordInit(device);
}

void TEngineCaptureDevices::Free()
{
    zv::engine::recordFree();
}

int TEngineCaptureDevices::LastError()
{
    return zv::engine::lastError();
}
