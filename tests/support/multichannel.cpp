/*
 * Makes sources with a sine of their own in each channel, and measures how strong one frequency is
 * in one channel of a decoded signal. Both functions address interleaved frames, the sample of a
 * channel sitting at frame × channels + channel.
 */
#include "support/multichannel.h"

#include <cmath>
#include <numbers>

namespace zvtest {

Signal tonePerChannel(const std::vector<double>& hz, double seconds, int rate, double amplitude)
{
    const int channels = static_cast<int>(hz.size());
    Signal s { rate, channels, {} };
    // Frames are rounded, so 1.5 s at 44100 Hz gives 66150 frames.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    s.samples.resize(frames * hz.size());
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < hz.size(); ++c)
            s.samples[i * hz.size() + c] = static_cast<float>(
                amplitude * std::sin(2.0 * std::numbers::pi * hz[c] * static_cast<double>(i) / rate));
    }
    return s;
}

double toneAmplitude(const Signal& signal, int channel, double hz)
{
    // At 44100 Hz each edge is 2205 frames, so a signal of 4410 frames or fewer gives 0.
    const auto edge = static_cast<std::size_t>(signal.rate / 20);
    const std::size_t frames = signal.frames();
    if (frames <= 2 * edge)
        return 0.0;
    const std::size_t n = frames - 2 * edge;
    const double w = 2.0 * std::numbers::pi * hz / signal.rate;
    double re = 0, im = 0, windowSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (n - 1));
        const double x = signal.samples[(edge + i) * static_cast<std::size_t>(signal.channels)
                             + static_cast<std::size_t>(channel)]
            * window;
        re += x * std::cos(w * static_cast<double>(i));
        im -= x * std::sin(w * static_cast<double>(i));
        windowSum += window;
    }
    // Dividing by the window's sum undoes its gain and doubling gives the sine's peak, so a 0.25
    // tone reads about 0.25.
    return 2.0 * std::hypot(re, im) / windowSum;
}

} // namespace zvtest
