/*
 * Lists the engine's enabled capture devices as recording inputs and chooses one through the
 * capture-device port. Each input's Index is its device number. Choosing frees the earlier choice
 * before initialising the new one, and the volume is only stored here for the captures to read.
 */
#include "recorder/device_list_record_input.h"

#include "base/app_error.h"
#include "base/translation.h"
#include "engine/engine.h"

#include <string>
#include <vector>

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
    return m_devices->Init(zv::engine::DefaultDevice);
}

TInputInfoArray TDeviceListRecordInput::GetInputs()
{
    TInputInfoArray inputs;
    const std::vector<zv::engine::RecordDeviceInfo> devices = m_devices->Devices();
    for (std::size_t n = 0; n < devices.size(); ++n) {
        if (devices[n].enabled)
            inputs.push_back({ ListedName(devices[n].name), static_cast<int>(n), true });
    }
    return inputs;
}

void TDeviceListRecordInput::SelectInput(int Index, float Volume)
{
    // Free comes first so that an earlier choice does not block the new one. A failure reporting
    // AlreadyInitialised still counts as success, so the volume is kept.
    m_devices->Free();
    if (!m_devices->Init(Index)) {
        const int code = m_devices->LastError();
        if (code != zv::engine::AlreadyInitialised)
            throw AppError(Tr("设备初始化失败！(错误代码：%s)", std::to_string(code)), code);
    }
    m_volume = Volume;
}

bool TDeviceListRecordInput::IsMixInput(int Index)
{
    const std::vector<zv::engine::RecordDeviceInfo> devices = m_devices->Devices();
    // An Index out of range, negative included, is simply not a mix input.
    if (Index < 0 || Index >= static_cast<int>(devices.size()))
        return false;
    const std::string& name = devices[static_cast<std::size_t>(Index)].name;
    return name.find("MIX") != std::string::npos || name.find(Verbatim("混音")) != std::string::npos
        || name.starts_with("Monitor of ");
}
