#include "recorder/alsa_mixer_port.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using UniqueMixer = std::unique_ptr<snd_mixer_t, MixerCloser>;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

// A machine without a sound card is an answer here, not an error: ALSA's own
// report of it would reach the user's terminal.
class QuietAlsa {
public:
    QuietAlsa() { snd_lib_error_set_handler(IgnoreAlsaError); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

UniqueMixer LoadMixer(const std::string& device)
{
    const QuietAlsa quiet;
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0)
        return nullptr;
    UniqueMixer mixer(raw);
    if (snd_mixer_attach(raw, device.c_str()) < 0 || snd_mixer_selem_register(raw, nullptr, nullptr) < 0
        || snd_mixer_load(raw) < 0)
        return nullptr;
    return mixer;
}

// A control with the same name as another one carries its index in ALSA
// ("Mic" and "Mic 1" in the user's eyes).
std::string ControlName(snd_mixer_elem_t* element)
{
    std::string name = snd_mixer_selem_get_name(element);
    if (const unsigned index = snd_mixer_selem_get_index(element); index > 0)
        name += " " + std::to_string(index);
    return name;
}

// On when any of its channels captures: a stereo input may be switched per side.
bool CaptureOn(snd_mixer_elem_t* element)
{
    for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
        int on = 0;
        if (snd_mixer_selem_has_capture_channel(element, channel)
            && snd_mixer_selem_get_capture_switch(element, channel, &on) == 0 && on)
            return true;
    }
    return false;
}

class TAlsaMixerPort : public TMixerControlPort {
public:
    explicit TAlsaMixerPort(std::string device)
        : m_device(std::move(device))
    {
        Load();
    }

    std::vector<TMixerControl> Controls() override
    {
        // A fresh load sees inputs another program switched since, and never
        // keeps elements of a card that has gone.
        Load();
        std::vector<TMixerControl> controls;
        for (snd_mixer_elem_t* e : m_elements) {
            TMixerControl control;
            control.Name = ControlName(e);
            const bool active = snd_mixer_selem_is_active(e);
            control.HasCaptureSwitch = active && snd_mixer_selem_has_capture_switch(e);
            control.CaptureOn = control.HasCaptureSwitch && CaptureOn(e);
            control.HasCaptureVolume = active && snd_mixer_selem_has_capture_volume(e);
            controls.push_back(control);
        }
        return controls;
    }

    bool SetCaptureSwitch(int control, bool on) override
    {
        snd_mixer_elem_t* e = Element(control);
        return e && snd_mixer_selem_has_capture_switch(e)
            && snd_mixer_selem_set_capture_switch_all(e, on ? 1 : 0) == 0;
    }

    bool SetCaptureVolume(int control, float volume) override
    {
        snd_mixer_elem_t* e = Element(control);
        long low = 0;
        long high = 0;
        if (!e || !snd_mixer_selem_has_capture_volume(e)
            || snd_mixer_selem_get_capture_volume_range(e, &low, &high) != 0)
            return false;
        const double share = std::clamp(static_cast<double>(volume), 0.0, 1.0);
        const long value = low + std::lround(share * static_cast<double>(high - low));
        return snd_mixer_selem_set_capture_volume_all(e, value) == 0;
    }

private:
    void Load()
    {
        m_elements.clear();
        m_mixer = LoadMixer(m_device);
        if (!m_mixer)
            return;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m_mixer.get()); e; e = snd_mixer_elem_next(e))
            m_elements.push_back(e);
    }

    snd_mixer_elem_t* Element(int control) const
    {
        if (control < 0 || control >= static_cast<int>(m_elements.size()))
            return nullptr;
        return m_elements[static_cast<std::size_t>(control)];
    }

    std::string m_device;
    UniqueMixer m_mixer;
    // Owned by m_mixer; valid while it stays loaded.
    std::vector<snd_mixer_elem_t*> m_elements;
};

} // namespace

std::unique_ptr<TMixerControlPort> OpenAlsaMixer(const std::string& device)
{
    return std::make_unique<TAlsaMixerPort>(device);
}
