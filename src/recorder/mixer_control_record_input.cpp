/*
 * Turns the mixer port's controls into the record-input model. GetInputs lists each control that
 * has a capture switch under its position in Controls(). SelectInput, SetVolume and IsMixInput
 * re-read Controls() on each call and address controls by that same position. SetCardVolume tries
 * the input's own capture volume first and then the control named "Capture". m_captureVolume
 * records where the level went: 1 when a card control took it, else the requested fraction, so the
 * level is applied once, either on the card or on the capture. m_devices is used only by Init.
 */
#include "recorder/mixer_control_record_input.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

const char* const MasterCaptureControl = "Capture";

// Bounds-checked lookup: a negative or past-the-end index gives null (index 3 of three controls,
// for example), so a stale Index is treated as an unknown control.
const TMixerControl* At(const std::vector<TMixerControl>& controls, int index)
{
    if (index < 0 || index >= static_cast<int>(controls.size()))
        return nullptr;
    return &controls[static_cast<std::size_t>(index)];
}

} // namespace

TMixerControlRecordInput::TMixerControlRecordInput(
    std::unique_ptr<TCaptureDevicePort> devices, std::unique_ptr<TMixerControlPort> mixer)
    : m_devices(std::move(devices))
    , m_mixer(std::move(mixer))
{
}

bool TMixerControlRecordInput::Init()
{
    return m_devices->Init(zv::engine::DefaultDevice);
}

TInputInfoArray TMixerControlRecordInput::GetInputs()
{
    TInputInfoArray inputs;
    const std::vector<TMixerControl> controls = m_mixer->Controls();
    // Skipped controls still advance i, so indexes can have gaps: for controls [Master, Mic,
    // Capture] with switches on Mic and Capture, the inputs get indexes 1 and 2.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].HasCaptureSwitch)
            inputs.push_back({ controls[i].Name, static_cast<int>(i), controls[i].CaptureOn });
    }
    return inputs;
}

void TMixerControlRecordInput::SelectInput(int Index, float Volume)
{
    const std::vector<TMixerControl> controls = m_mixer->Controls();
    const TMixerControl* chosen = At(controls, Index);
    // An unknown or unswitchable control switches nothing, and the whole level falls to the
    // capture's own gain.
    if (!chosen || !chosen->HasCaptureSwitch) {
        m_captureVolume = Volume;
        return;
    }
    // The chosen input last, so that it ends switched on whatever switching
    // the others does on a card whose inputs exclude each other.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].HasCaptureSwitch && static_cast<int>(i) != Index)
            m_mixer->SetCaptureSwitch(static_cast<int>(i), false);
    }
    // The return values of SetCaptureSwitch are ignored here, so a refused switch still leads on
    // to setting the volume.
    m_mixer->SetCaptureSwitch(Index, true);
    // When the card took the level, the capture runs at unity so the gain is not applied twice;
    // otherwise a Volume of 0.4 becomes the capture's gain of 0.4.
    m_captureVolume = SetCardVolume(controls, Index, Volume) ? 1.0f : Volume;
}

void TMixerControlRecordInput::SetVolume(int Index, float Volume)
{
    const std::vector<TMixerControl> controls = m_mixer->Controls();
    const TMixerControl* chosen = At(controls, Index);
    // Because && short-circuits, SetCardVolume is tried only for a valid control that has a
    // capture switch, which is the same test SelectInput makes.
    m_captureVolume
        = chosen && chosen->HasCaptureSwitch && SetCardVolume(controls, Index, Volume) ? 1.0f : Volume;
}

bool TMixerControlRecordInput::SetCardVolume(
    const std::vector<TMixerControl>& controls, int Index, float Volume)
{
    if (m_mixer->SetCaptureVolume(Index, Volume))
        return true;
    // Runs only when the input refused a volume or has none; the first control named exactly
    // "Capture" that has a capture volume decides the result, even when it refuses.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].Name == MasterCaptureControl && controls[i].HasCaptureVolume)
            return m_mixer->SetCaptureVolume(static_cast<int>(i), Volume);
    }
    return false;
}

bool TMixerControlRecordInput::IsMixInput(int Index)
{
    const std::vector<TMixerControl> controls = m_mixer->Controls();
    const TMixerControl* control = At(controls, Index);
    // The match is a case-sensitive substring test, so "Stereo Mix" counts and "Mic" does not; a
    // control without a capture switch never counts, because it is not listed as an input.
    return control && control->HasCaptureSwitch && control->Name.find("Mix") != std::string::npos;
}
