#pragma once
// The sources are the capture inputs of the sound card's mixer: every control
// with a capture switch is one, numbered by its place among the mixer's
// controls. Used where no sound server answers, so the card is ours alone.

#include "recorder/capture_device_port.h"
#include "recorder/mixer_control_port.h"
#include "recorder/record_input.h"

#include <memory>
#include <vector>

class TMixerControlRecordInput : public TRecordInput {
public:
    TMixerControlRecordInput(
        std::unique_ptr<TCaptureDevicePort> devices, std::unique_ptr<TMixerControlPort> mixer);

    bool Init() override;
    // Enabled: the input's capture switch is on.
    TInputInfoArray GetInputs() override;
    // Switches every other input's capture off and this one's on, and sets
    // its capture volume, or, when it has none, the card's master capture
    // volume (the "Capture" control); when neither can be set, the volume is
    // the capture's (CaptureVolume). Failures are not reported: the card
    // records from whatever it can.
    void SelectInput(int Index, float Volume) override;
    // The input's volume as SelectInput sets it, switching nothing.
    void SetVolume(int Index, float Volume) override;
    // The analog mix of everything the card plays: an input whose name holds
    // "Mix" ("Mix", "Stereo Mix", "Mix Mono").
    bool IsMixInput(int Index) override;
    float CaptureVolume() const override { return m_captureVolume; }

private:
    // The input's capture volume, else the master's; false when neither took it.
    bool SetCardVolume(const std::vector<TMixerControl>& controls, int Index, float Volume);

    std::unique_ptr<TCaptureDevicePort> m_devices;
    std::unique_ptr<TMixerControlPort> m_mixer;
    float m_captureVolume = 1.0f;
};
