#pragma once
// Linear volume: multiplies every sample by the level, which can slide per
// frame over the processed sound.
//
// Not thread-safe: the engine serialises parameter calls with the data path
// of the channel that carries the effect.

#include "engine/effects/effect.h"
#include "engine/effects/volume_ramp.h"

#include <cstdint>

namespace zv::engine {

class VolumeEffect final : public Effect {
public:
    // Pre: level is finite and not negative. 1.0 leaves the sound as it is.
    // Ends any slide.
    void setLevel(float level) { m_level.set(level); }
    // Pre: as setLevel. Moves to level over ms of processed sound.
    void slideLevel(float level, std::uint32_t ms) { m_level.slide(level, ms); }
    float level() const { return m_level.value(); }

    void process(float* samples, std::size_t frames, int channels, int rate) override;

private:
    VolumeRamp m_level;
};

} // namespace zv::engine
