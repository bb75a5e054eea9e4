#pragma once
// Test signals: generation, WAV files, and the measurements the tests make on
// decoded output. Samples are interleaved floats in -1..1.

#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

struct Signal {
    int rate = 44100;
    int channels = 2;
    std::vector<float> samples; // interleaved

    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return rate ? static_cast<double>(frames()) / rate : 0.0; }
    // Frames [from, to) of channel 0, in seconds.
    std::vector<float> mono(double fromSeconds, double toSeconds) const;
};

// A loud song's shape at 44.1 kHz stereo: bass, a tone and a bright partial
// beating against one another, so the peaks come and go.
Signal LoudSong(double seconds, double amplitude);
// A sine of the given frequency and amplitude in every channel.
Signal sine(double hz, double seconds, int rate = 44100, int channels = 2, double amplitude = 0.5);
// A stereo tone whose right channel leads the left by a quarter period: in
// every frame one channel is at 0.7 of the amplitude or more, so a cut
// anywhere, also after a tempo change, lands in loud sound.
Signal quadrature(double hz, double seconds, int rate = 44100, double amplitude = 0.5);
// Frame i holds the value of a counter (i mod 65536) scaled to 16 bits, so
// a decoded frame tells where in the source it came from.
Signal ramp(std::size_t frames, int rate = 44100, int channels = 2);

// Writes PCM WAV with 8, 16 or 24 bits per sample.
void writeWav(const std::string& path, const Signal& signal, int bitsPerSample = 16);
// Writes 16-bit PCM as WAVE_FORMAT_EXTENSIBLE, whose channel mask (the
// WAVEFORMATEXTENSIBLE speaker bits, which FFmpeg's native channel bits
// follow) says which channel is which.
void writeWavWithMask(const std::string& path, const Signal& signal, std::uint32_t channelMask);
// Raw 16-bit frames back from a ramp signal's decoded sample value.
inline int rampIndex(std::int16_t sample)
{
    return static_cast<std::uint16_t>(sample);
}

double rmsDb(const std::vector<float>& mono);

// How loud a segment's edges are: the loudest sample of its first and of
// its last few frames, relative to the loudest between them (frames
// [begin, end), every channel). A click-free edge is far below 1.
struct EdgeLevels {
    double first = 0;
    double last = 0;
};
EdgeLevels edgeLevels(const Signal& signal, std::size_t begin, std::size_t end, std::size_t edgeFrames = 3);
// Frequency of the strongest component between loHz and hiHz, by a fine
// Goertzel scan (resolution about 0.1 Hz).
double dominantHz(const std::vector<float>& mono, int rate, double loHz, double hiHz);

// Decodes a whole file with the engine (no-sound device), 16-bit samples scaled to floats.
Signal decodeWithEngine(const std::string& path);

} // namespace zvtest
