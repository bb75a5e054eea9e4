#include "recorder/device_list_record_input.h"

#include "audio/app_error.h"
#include "engine/engine.h"

#include <optional>
#include <string>

namespace {

std::string ListedName(const std::string& name)
{
    const std::size_t bracket = name.find('(');
    return bracket != std::string::npos && bracket > 0 ? name.substr(0, bracket) : name;
}

} // namespace

TDeviceListRecordInput::TDeviceListRecordInput(std::unique_ptr<TCaptureDevicePort> devices)
    : m_devices(std::move(devices))
{
}

bool TDeviceListRecordInput::Init()
{
    return m_devices->Open(DefaultCaptureDevice);
}

TInputInfoArray TDeviceListRecordInput::GetInputs()
{
    TInputInfoArray inputs;
    for (int n = 0;; ++n) {
        const std::optional<TCaptureDevice> device = m_devices->Device(n);
        if (!device)
            return inputs;
        if (device->Enabled)
            inputs.push_back({ ListedName(device->Name), n, true });
    }
}

void TDeviceListRecordInput::SelectInput(int Index, float Volume)
{
    m_devices->Close();
    if (!m_devices->Open(Index)) {
        const int code = m_devices->LastError();
        if (code != zv::engine::AlreadyInitialised)
            throw AppError("设备初始化失败！(错误代码：" + std::to_string(code) + ")", code);
    }
    m_devices->SetVolume(Volume);
}

bool TDeviceListRecordInput::IsMixInput(int Index)
{
    const std::optional<TCaptureDevice> device = m_devices->Device(Index);
    if (!device)
        return false;
    const std::string& name = device->Name;
    return name.find("MIX") != std::string::npos || name.find("混音") != std::string::npos
        || name.starts_with("Monitor of ");
}
