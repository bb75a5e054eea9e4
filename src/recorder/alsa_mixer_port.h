#pragma once
// The mixer-control port over ALSA's simple mixer (libasound).

#include "recorder/mixer_control_port.h"

#include <memory>
#include <string>

// The card's own mixer by default ("sysdefault"), never a sound server's ALSA
// plugin: this model is used only when no sound server answers. A mixer that
// cannot be opened yields a port without controls.
std::unique_ptr<TMixerControlPort> OpenAlsaMixer(const std::string& device = "sysdefault");
