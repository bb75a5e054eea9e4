#include "support/multichannel.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace zvtest {

Signal tonePerChannel(const std::vector<double>& hz, double seconds, int rate, double amplitude)
{
    const int channels = static_cast<int>(hz.size());
    Signal s { rate, channels, {} };
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    s.samples.resize(frames * hz.size());
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < hz.size(); ++c)
            s.samples[i * hz.size() + c] = static_cast<float>(
                amplitude * std::sin(2.0 * std::numbers::pi * hz[c] * static_cast<double>(i) / rate));
    }
    return s;
}

namespace {
void put(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}
} // namespace

void writeWavWithMask(const std::string& path, const Signal& signal, std::uint32_t channelMask)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    const auto dataBytes = static_cast<std::uint32_t>(signal.samples.size() * 2);
    const auto channels = static_cast<std::uint32_t>(signal.channels);
    out.write("RIFF", 4);
    put(out, 4 + 8 + 40 + 8 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, 40, 4);
    put(out, 0xFFFE, 2); // WAVE_FORMAT_EXTENSIBLE
    put(out, channels, 2);
    put(out, static_cast<std::uint32_t>(signal.rate), 4);
    put(out, static_cast<std::uint32_t>(signal.rate) * channels * 2, 4);
    put(out, channels * 2, 2);
    put(out, 16, 2);
    put(out, 22, 2); // extension size
    put(out, 16, 2); // valid bits
    put(out, channelMask, 4);
    // KSDATAFORMAT_SUBTYPE_PCM
    out.write("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    out.write("data", 4);
    put(out, dataBytes, 4);
    for (float v : signal.samples) {
        const long value = std::clamp(
            std::lround(std::clamp(static_cast<double>(v), -1.0, 1.0) * 32768.0), -32768L, 32767L);
        put(out, static_cast<std::uint32_t>(value), 2);
    }
}

double toneAmplitude(const Signal& signal, int channel, double hz)
{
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
    return 2.0 * std::hypot(re, im) / windowSum;
}

} // namespace zvtest
