#pragma once
// What the mixer-control model needs of a sound card's mixer: its controls in
// the mixer's order (a control's number is its position in that list), and
// setting a control's capture switch and capture volume. ALSA stands behind
// it in the program (OpenAlsaMixer); tests put a fake there.

#include <string>
#include <vector>

struct TMixerControl {
    std::string Name;
    bool HasCaptureSwitch = false;
    bool CaptureOn = false; // the capture switch is on
    bool HasCaptureVolume = false;
};

class TMixerControlPort {
public:
    virtual ~TMixerControlPort() = default;

    virtual std::vector<TMixerControl> Controls() = 0;
    // False when the control has no capture switch or the card refuses.
    virtual bool SetCaptureSwitch(int control, bool on) = 0;
    // volume 0..1 spans the control's range. False when the control has no
    // capture volume or the card refuses.
    virtual bool SetCaptureVolume(int control, float volume) = 0;
};
