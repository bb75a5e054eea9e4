/*
 * Puts the settings of TEffectManager on a playing channel and keeps them current as the user
 * changes them. Apply starts with Remove every time, so calling it before each play never stacks
 * effects. The setters then adjust, while Enabled, the effects that Apply made.
 */
#include "effects/playback_effect_manager.h"

#include "effects/effect_constants.h"

#include <algorithm>

namespace engine = zv::engine;

void TPlaybackEffectManager::Apply()
{
    Remove();
    if (!Enabled)
        return;
    // Tempo is set before the segment check, so an empty segment still plays at the chosen tempo.
    engine::channelSetAttribute(Channel, engine::Attribute::Tempo, TempoOn ? TempoPercent : 0.0f);
    if (StartMs >= EndMs)
        return;
    const std::uint32_t segment = EndMs - StartMs;
    if (EqOn)
        ApplyEq();
    if (RaisesLevel()) {
        // One volume effect serves both gain and normalisation, and SteadyLevel picks which level
        // it takes.
        VolumeFx = engine::channelSetFx(Channel, engine::EffectType::Volume, 1);
        engine::fxSetVolume(VolumeFx, SteadyLevel());
    }
    // Gain and equalizer change live: the limiter waits for them.
    if (LimitOn)
        ApplyLimiter();

    std::uint32_t fadeInMs = 0;
    if (FadeInOn) {
        // Both fades are capped by the segment, and the fade-out by what the fade-in leaves. A
        // 3000 ms segment with a 2000 ms fade-in and a 2500 ms fade-out fades out over 1000 ms,
        // starting at EndMs - 1000.
        fadeInMs = std::min(FadeInMs, segment);
        engine::channelSetAttribute(Channel, engine::Attribute::Volume, FadeFloorLevel);
        engine::channelSlideAttribute(Channel, engine::Attribute::Volume, 1.0f, fadeInMs);
    }
    if (FadeOutOn && fadeInMs < segment) {
        // Each sync carries its own length: two managers never share one.
        const std::uint32_t fadeOutMs = std::min(FadeOutMs, segment - fadeInMs);
        const std::uint64_t position = engine::channelSeconds2Bytes(Channel, (EndMs - fadeOutMs) / 1000.0);
        // Engine output thread, when playback passes the position.
        FadeOutSync = engine::channelSetSync(Channel, engine::SyncType::Position, position,
            [fadeOutMs](engine::Handle, engine::Handle channel) {
                // Volume goes back to 1 first, so the slide down always starts from full level.
                engine::channelSetAttribute(channel, engine::Attribute::Volume, 1.0f);
                engine::channelSlideAttribute(channel, engine::Attribute::Volume, FadeFloorLevel, fadeOutMs);
            });
    }
}

void TPlaybackEffectManager::Remove()
{
    engine::channelRemoveFx(Channel, VolumeFx);
    engine::channelRemoveSync(Channel, FadeOutSync);
    engine::channelSetAttribute(Channel, engine::Attribute::Volume, 1.0f);
    VolumeFx = 0;
    FadeOutSync = 0;
    RemoveEq();
    RemoveLimiter();
}

void TPlaybackEffectManager::SetGainOn(bool on)
{
    GainOn = on;
    // Normalisation uses the same volume effect, so the effect stays while normalising.
    if (Enabled && !on && !NormaliseOn) {
        engine::channelRemoveFx(Channel, VolumeFx);
        VolumeFx = 0;
    }
}

void TPlaybackEffectManager::SetGain(float db)
{
    GainDb = db;
    // Normalisation's level takes the gain's place, so the gain waits.
    if (!Enabled || !GainOn || NormaliseOn)
        return;
    if (VolumeFx == 0)
        VolumeFx = engine::channelSetFx(Channel, engine::EffectType::Volume, 1);
    engine::fxSetVolume(VolumeFx, DbToFactor(db));
}

void TPlaybackEffectManager::SetTempoOn(bool on)
{
    TempoOn = on;
    if (Enabled && !on)
        engine::channelSetAttribute(Channel, engine::Attribute::Tempo, 0.0f);
}

void TPlaybackEffectManager::SetTempo(float percent)
{
    TempoPercent = percent;
    if (Enabled)
        engine::channelSetAttribute(Channel, engine::Attribute::Tempo, TempoOn ? percent : 0.0f);
}
