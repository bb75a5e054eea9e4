/*
 * Drives a volume effect on a decode channel so that gain, normalisation and both fades take
 * effect block by block during a cut. Apply clears earlier effects and sets tempo, equalizer and
 * limiter. It then works out the steady level and each fade's byte range and per-block step.
 * UpdateBlock later moves Level one step per block, creating the effect through ApplyLevel or
 * removing it when the level returns to 1.
 */
#include "effects/decode_effect_manager.h"

#include "effects/effect_constants.h"

#include <algorithm>

namespace engine = zv::engine;

namespace {

// The level change per block for a fade over the given bytes, computed in
// extended precision: the level moves by whole steps, one per block.
float stepPerBlock(float targetLevel, std::uint64_t fadeBytes)
{
    // For example, a 441,000-byte fade is 220.5 blocks, so a fade to a target of 1.0 moves 0.99 /
    // 220.5, about 0.0045, per block.
    const long double blocks = static_cast<long double>(fadeBytes) / CutBlockBytes;
    return static_cast<float>((static_cast<long double>(targetLevel) - FadeFloorLevel) / blocks);
}

} // namespace

void TDecodeEffectManager::Apply()
{
    // Remove runs even when the manager is disabled, so a disabled cut gets no equalizer or
    // limiter.
    Remove();
    if (!Enabled)
        return;
    engine::channelSetAttribute(Channel, engine::Attribute::Tempo, TempoOn ? TempoPercent : 0.0f);
    if (EndMs <= StartMs) {
        GainOn = false;
        NormaliseOn = false;
        FadeInOn = false;
        FadeOutOn = false;
        return;
    }
    const std::uint32_t segment = EndMs - StartMs;
    if (EqOn)
        ApplyEq();
    TargetLevel = SteadyLevel();
    // A cut that nothing raises stays as it would be without the limiter.
    if (LimitOn && (RaisesLevel() || EqOn))
        ApplyLimiter();

    std::uint32_t fadeInMs = 0;
    if (FadeInOn) {
        fadeInMs = std::min(FadeInMs, segment);
        FadeInEndByte = bytesAtMs(StartMs + fadeInMs);
        if (FadeInEndByte > StartByte)
            FadeInStep = stepPerBlock(TargetLevel, FadeInEndByte - StartByte);
        else
            FadeInOn = false;
    }
    Level = FadeInOn ? FadeFloorLevel : TargetLevel;

    if (FadeOutOn) {
        // The fade-out gets only the time the fade-in leaves, so the two never overlap.
        if (fadeInMs >= segment) {
            FadeOutOn = false;
        } else {
            const std::uint32_t fadeOutMs = std::min(FadeOutMs, segment - fadeInMs);
            FadeOutStartByte = bytesAtMs(EndMs - fadeOutMs);
            if (FadeOutStartByte < EndByte)
                FadeOutStep = stepPerBlock(TargetLevel, EndByte - FadeOutStartByte);
            else
                FadeOutOn = false;
        }
    }
}

void TDecodeEffectManager::Remove()
{
    RemoveEq();
    RemoveLimiter();
    VolumeFx = 0;
    Level = 1.0f;
}

void TDecodeEffectManager::UpdateBlock(std::uint64_t position)
{
    if (!Enabled)
        return;
    if (FadeInOn) {
        if (position < FadeInEndByte) {
            Level += FadeInStep;
            ApplyLevel();
            return;
        }
        FadeInOn = false;
    }
    // Inside the fade-out every block lowers Level, so the segment ends near the floor level.
    if (FadeOutOn && position >= FadeOutStartByte) {
        Level -= FadeOutStep;
        ApplyLevel();
        return;
    }
    if (RaisesLevel()) {
        Level = TargetLevel;
        ApplyLevel();
        return;
    }
    Level = 1.0f;
    if (VolumeFx != 0) {
        engine::channelRemoveFx(Channel, VolumeFx);
        VolumeFx = 0;
    }
}

void TDecodeEffectManager::ApplyLevel()
{
    if (!Enabled)
        return;
    if (VolumeFx == 0)
        VolumeFx = engine::channelSetFx(Channel, engine::EffectType::Volume, 1);
    engine::fxSetVolume(VolumeFx, Level);
}

std::uint64_t TDecodeEffectManager::bytesAtMs(std::uint32_t ms) const
{
    return engine::channelSeconds2Bytes(Channel, ms / 1000.0);
}
