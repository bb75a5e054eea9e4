/*
 * Keeps a volume that holds still or slides linearly; slide only records its length in
 * milliseconds, and the next mix or scale turns it into frames at that call's rate, stepping once
 * per frame.
 */
#include "engine/effects/volume_ramp.h"

#include <algorithm>
#include <cmath>

namespace zv::engine {

void VolumeRamp::set(float value)
{
    m_value = value;
    m_slideMs = 0;
    m_framesLeft = 0;
}

void VolumeRamp::slide(float target, std::uint32_t ms)
{
    if (ms == 0) {
        set(target);
        return;
    }
    m_target = target;
    m_slideMs = ms;
    // Zeroing the count halts a running slide; the new one starts from wherever the value stands.
    m_framesLeft = 0;
}

void VolumeRamp::startSlide(int rate)
{
    if (m_slideMs == 0)
        return;
    // The rate is known only where the sound is.
    m_framesLeft = std::max<std::int64_t>(1, std::llround(m_slideMs * static_cast<double>(rate) / 1000.0));
    m_step = (m_target - m_value) / static_cast<double>(m_framesLeft);
    // Cleared so that later blocks continue this slide instead of restarting it.
    m_slideMs = 0;
}

void VolumeRamp::mixStereo(const float* src, float* dst, std::size_t frames, int rate)
{
    startSlide(rate);
    std::size_t i = 0;
    for (; i < frames && m_framesLeft > 0; ++i) {
        const auto v = static_cast<float>(nextValue());
        dst[2 * i] += src[2 * i] * v;
        dst[2 * i + 1] += src[2 * i + 1] * v;
    }
    const auto v = static_cast<float>(m_value);
    for (; i < frames; ++i) {
        dst[2 * i] += src[2 * i] * v;
        dst[2 * i + 1] += src[2 * i + 1] * v;
    }
}

void VolumeRamp::scale(float* samples, std::size_t frames, int channels, int rate)
{
    startSlide(rate);
    const auto width = static_cast<std::size_t>(channels);
    std::size_t i = 0;
    for (; i < frames && m_framesLeft > 0; ++i) {
        const auto v = static_cast<float>(nextValue());
        for (std::size_t c = 0; c < width; ++c)
            samples[i * width + c] *= v;
    }
    // At unity the rest of the block stays as it is.
    if (m_value == 1.0)
        return;
    const auto v = static_cast<float>(m_value);
    for (std::size_t k = i * width; k < frames * width; ++k)
        samples[k] *= v;
}

} // namespace zv::engine
