#pragma once

#include "recorder/record_input.h"

#include <memory>

// The model for this machine: the sound server's device list when a server
// answers (SoundServerAnswers), else the sound card's ALSA mixer inputs.
// Both record through the engine's capture devices.
std::unique_ptr<TRecordInput> CreateRecordInput();
