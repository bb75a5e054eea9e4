#pragma once
// A volume with a linear slide that advances one step per frame it scales:
// a channel's volume where it is mixed (the slide runs over played sound, so
// a paused channel's slide waits) and a volume effect's level (over processed
// sound).
//
// Guarded by the channel's lock.

#include <cstddef>
#include <cstdint>

namespace zv::engine {

class VolumeRamp {
public:
    float value() const { return static_cast<float>(m_value); }
    // Ends any slide. Pre: 0 <= value.
    void set(float value);
    // Moves to target over ms milliseconds of sound; 0 ms sets it.
    // Pre: 0 <= target.
    void slide(float target, std::uint32_t ms);
    // Adds frames of stereo src to dst at the volume, advancing any slide;
    // rate: of the mix, which the slide's length counts in.
    void mixStereo(const float* src, float* dst, std::size_t frames, int rate);
    // Scales frames of interleaved samples in place, advancing any slide.
    void scale(float* samples, std::size_t frames, int channels, int rate);

private:
    // A slide set since the last frame learns its length in frames here.
    void startSlide(int rate);
    double nextValue() { return m_value = --m_framesLeft == 0 ? m_target : m_value + m_step; }

    double m_value = 1.0;
    double m_target = 1.0;
    double m_step = 0.0;
    std::uint32_t m_slideMs = 0; // of a slide that has not mixed a frame yet
    std::int64_t m_framesLeft = 0; // of the running slide
};

} // namespace zv::engine
