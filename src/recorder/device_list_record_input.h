#pragma once
// The sources are the capture devices of the sound server, monitors of its
// outputs included; a source's Index is its device number.

#include "recorder/capture_device_port.h"
#include "recorder/record_input.h"

#include <memory>

class TDeviceListRecordInput : public TRecordInput {
public:
    explicit TDeviceListRecordInput(std::unique_ptr<TCaptureDevicePort> devices);

    bool Init() override;
    // The enabled devices, each named up to its first "(" ("麦克风 (USB Audio)"
    // lists as "麦克风 "; a name that starts with "(" stays whole). Skipped
    // devices keep their numbers, so an Index may differ from the position.
    TInputInfoArray GetInputs() override;
    // Chooses the device for the captures to come; the volume is theirs
    // (CaptureVolume). Throws AppError "设备初始化失败！(错误代码：N)" when the
    // device cannot be chosen.
    void SelectInput(int Index, float Volume) override;
    // The captures' volume alone: the device stays chosen.
    void SetVolume(int, float Volume) override { m_volume = Volume; }
    // A device whose name holds "MIX" or "混音" (case matters: "Stereo Mix" is
    // not one), or a monitor of the sound server's outputs ("Monitor of …").
    bool IsMixInput(int Index) override;
    float CaptureVolume() const override { return m_volume; }
    bool TimedByServer() const override { return true; }

private:
    std::unique_ptr<TCaptureDevicePort> m_devices;
    float m_volume = 1.0f;
};
