/*
 * Generates interleaved float test signals, writes them as PCM WAV with a hand-built RIFF header,
 * and measures decoded output: level in dB, edge loudness and the strongest frequency.
 * decodeWithEngine returns a file in the same Signal shape, 16-bit blocks scaled to floats, so
 * each measurement applies to generated and decoded signals alike.
 */
#include "support/signal.h"

#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace zvtest {

std::vector<float> Signal::mono(double fromSeconds, double toSeconds) const
{
    // Seconds become frames by truncation, negative times clamp to 0 and to stops at the last
    // frame; a from at or past to gives an empty vector.
    const auto from = static_cast<std::size_t>(std::max(0.0, fromSeconds) * rate);
    const auto to = std::min(frames(), static_cast<std::size_t>(std::max(0.0, toSeconds) * rate));
    std::vector<float> out;
    for (std::size_t i = from; i < to; ++i)
        out.push_back(samples[i * static_cast<std::size_t>(channels)]);
    return out;
}

Signal LoudSong(double seconds, double amplitude)
{
    Signal s { 44100, 2, {} };
    // Frames truncate here, unlike sine's rounding.
    const auto frames = static_cast<std::size_t>(seconds * s.rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        // The weights sum to 1, so no sample exceeds amplitude in magnitude.
        const double v = 0.45 * std::sin(2 * M_PI * 110 * t) + 0.35 * std::sin(2 * M_PI * 443 * t)
            + 0.2 * std::sin(2 * M_PI * 3157 * t + 0.3);
        s.samples.push_back(static_cast<float>(amplitude * v));
        s.samples.push_back(static_cast<float>(amplitude * v * 0.9));
    }
    return s;
}

Signal sine(double hz, double seconds, int rate, int channels, double amplitude)
{
    Signal s { rate, channels, {} };
    // Rounding makes 0.1 s at 44100 Hz exactly 4410 frames.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    s.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c)
            s.samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
    return s;
}

Signal quadrature(double hz, double seconds, int rate, double amplitude)
{
    Signal s { rate, 2, {} };
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        s.samples.push_back(static_cast<float>(amplitude * std::sin(phase)));
        // Cosine is the sine a quarter period ahead, so right leads left; since sin² + cos² = 1,
        // the louder of the two is at least 0.707 × amplitude.
        s.samples.push_back(static_cast<float>(amplitude * std::cos(phase)));
    }
    return s;
}

Signal ramp(std::size_t frames, int rate, int channels)
{
    Signal s { rate, channels, {} };
    s.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        // Frame 40000 wraps to the int16 -25536, so values past 32767 go negative; rampIndex turns
        // that decoded sample back into 40000.
        const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(i & 0xFFFF));
        for (int c = 0; c < channels; ++c)
            s.samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v / 32768.0f;
    }
    return s;
}

namespace {

void put(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A channel mask makes the header WAVE_FORMAT_EXTENSIBLE.
void writeWavFile(const std::string& path, const Signal& signal, int bitsPerSample,
    std::optional<std::uint32_t> channelMask)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    const int bytesPerSample = bitsPerSample / 8;
    const auto dataBytes
        = static_cast<std::uint32_t>(signal.samples.size() * static_cast<std::size_t>(bytesPerSample));
    const auto channels = static_cast<std::uint32_t>(signal.channels);
    // 16 bytes of plain fmt; the extensible one adds a 2-byte extension size and 22 bytes of
    // extension.
    const std::uint32_t formatBytes = channelMask ? 40 : 16;
    out.write("RIFF", 4);
    // Counts everything after the RIFF size field: 'WAVE' and both chunks with their headers. For
    // 1000 stereo 16-bit frames: 4 + 8 + 16 + 8 + 4000 = 4036.
    put(out, 4 + 8 + formatBytes + 8 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, formatBytes, 4);
    // Format tag 1 is plain PCM; 0xFFFE marks the extensible format.
    put(out, channelMask ? 0xFFFE : 1, 2);
    put(out, channels, 2);
    put(out, static_cast<std::uint32_t>(signal.rate), 4);
    // Byte rate: 44100 Hz stereo 16-bit gives 44100 × 2 × 2 = 176400.
    put(out, static_cast<std::uint32_t>(signal.rate) * channels * static_cast<std::uint32_t>(bytesPerSample),
        4);
    put(out, channels * static_cast<std::uint32_t>(bytesPerSample), 2);
    put(out, static_cast<std::uint32_t>(bitsPerSample), 2);
    if (channelMask) {
        put(out, 22, 2); // extension size
        put(out, static_cast<std::uint32_t>(bitsPerSample), 2); // valid bits
        put(out, *channelMask, 4);
        // KSDATAFORMAT_SUBTYPE_PCM
        out.write("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    }
    out.write("data", 4);
    put(out, dataBytes, 4);
    for (float v : signal.samples) {
        const double clamped = std::clamp(static_cast<double>(v), -1.0, 1.0);
        if (bitsPerSample == 8) {
            // 8-bit WAV is unsigned around 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
            put(out, static_cast<std::uint32_t>(std::lround(clamped * 127.0) + 128), 1);
        } else {
            const double scale = bitsPerSample == 16 ? 32768.0 : 8388608.0;
            const long max = bitsPerSample == 16 ? 32767 : 8388607;
            // 1.0 scales to 32768, one past the largest 16-bit value, so it is clamped to 32767;
            // -1.0 gives -32768, which stays.
            const long value = std::clamp(std::lround(clamped * scale), -max - 1, max);
            put(out, static_cast<std::uint32_t>(value), bytesPerSample);
        }
    }
}

} // namespace

void writeWav(const std::string& path, const Signal& signal, int bitsPerSample)
{
    writeWavFile(path, signal, bitsPerSample, std::nullopt);
}

void writeWavWithMask(const std::string& path, const Signal& signal, std::uint32_t channelMask)
{
    writeWavFile(path, signal, 16, channelMask);
}

double rmsDb(const std::vector<float>& mono)
{
    if (mono.empty())
        return -200.0;
    double sum = 0;
    for (float v : mono)
        sum += static_cast<double>(v) * v;
    // The mean square is floored at 1e-20, so silence reads -200 dB like empty input; a full-scale
    // sine reads about -3 dB.
    return 10.0 * std::log10(std::max(sum / static_cast<double>(mono.size()), 1e-20));
}

EdgeLevels edgeLevels(const Signal& signal, std::size_t begin, std::size_t end, std::size_t edgeFrames)
{
    const auto width = static_cast<std::size_t>(signal.channels);
    const auto loudest = [&signal, width](std::size_t from, std::size_t to) {
        double peak = 0;
        for (std::size_t i = from * width; i < to * width; ++i)
            peak = std::max(peak, std::abs(static_cast<double>(signal.samples[i])));
        return peak;
    };
    // Each edge needs edgeFrames frames and the body at least one, so with 3 edge frames a segment
    // under 7 frames gives zeros.
    if (end < begin + 2 * edgeFrames + 1)
        return {};
    const double body = loudest(begin + edgeFrames, end - edgeFrames);
    // A silent body would divide by zero, so zeros are returned.
    if (body == 0)
        return {};
    return { loudest(begin, begin + edgeFrames) / body, loudest(end - edgeFrames, end) / body };
}

namespace {
double goertzelPower(const std::vector<float>& x, int rate, double hz)
{
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the Goertzel state after the last sample, the DFT power at hz
    // without a full transform.
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}
} // namespace

double dominantHz(const std::vector<float>& mono, int rate, double loHz, double hiHz)
{
    double best = loHz, bestPower = -1;
    // A first pass scans every 1 Hz from loHz to hiHz, then a second every 0.1 Hz within 1 Hz of
    // the best; a peak at 440 is refined over 439 to 441.
    for (double step : { 1.0, 0.1 }) {
        const double lo = step == 1.0 ? loHz : best - 1.0;
        const double hi = step == 1.0 ? hiHz : best + 1.0;
        for (double hz = lo; hz <= hi; hz += step) {
            const double p = goertzelPower(mono, rate, hz);
            if (p > bestPower) {
                bestPower = p;
                best = hz;
            }
        }
    }
    return best;
}

Signal decodeWithEngine(const std::string& path)
{
    namespace ze = zv::engine;
    // The engine starts with no sound device at 44100 Hz before each decode.
    ze::init(ze::NoSoundDevice, 44100);
    const ze::Handle h = ze::streamCreateFile(path, ze::StreamDecode | ze::StreamPrescan);
    if (!h)
        throw std::runtime_error(
            "engine cannot open " + path + " (error " + std::to_string(ze::lastError()) + ")");
    ze::ChannelInfo info;
    ze::channelGetInfo(h, info);
    Signal s { info.rate, info.channels, {} };
    std::vector<std::int16_t> block(8192);
    for (;;) {
        // The length is in bytes, two per sample, so each call asks for up to 8192 samples; zero
        // or a negative count ends the loop.
        const std::int64_t got
            = ze::channelGetData(h, block.data(), static_cast<std::uint32_t>(block.size() * 2));
        if (got <= 0)
            break;
        for (std::int64_t i = 0; i < got / 2; ++i)
            s.samples.push_back(block[static_cast<std::size_t>(i)] / 32768.0f);
    }
    ze::streamFree(h);
    return s;
}

} // namespace zvtest
