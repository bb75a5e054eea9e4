/*
 * Applies the effect's level by scaling each processed block in place through its ramp.
 */
#include "engine/effects/volume_effect.h"

namespace zv::engine {

void VolumeEffect::process(float* samples, std::size_t frames, int channels, int rate)
{
    m_level.scale(samples, frames, channels, rate);
}

} // namespace zv::engine
