#pragma once
// Sources of more than two channels, each channel telling itself apart by a
// tone of its own, and the measurements on the stereo made of them.

#include "support/signal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

// Channel c holds a sine of hz[c] (0: silence) at the given amplitude.
Signal tonePerChannel(
    const std::vector<double>& hz, double seconds, int rate = 44100, double amplitude = 0.25);

// Amplitude (full scale 1) of the hz component of one channel over the
// whole signal less 50 ms at each end, by Goertzel with a Hann window.
double toneAmplitude(const Signal& signal, int channel, double hz);

} // namespace zvtest
