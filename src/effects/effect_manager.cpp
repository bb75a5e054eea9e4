/*
 * Adds and removes the equalizer and limiter effects on Channel, keeping their handles so that
 * each apply first removes the previous effect. It also turns the gain or normalisation settings
 * into a linear level.
 */
#include "effects/effect_manager.h"

#include "effects/effect_constants.h"

#include <cmath>

namespace engine = zv::engine;

void TEffectManager::ApplyEq()
{
    RemoveEq();
    EqFx = engine::channelSetFx(Channel, engine::EffectType::PeakEq, 2);
    // A band's index in EqBandTable is also its band index in the effect.
    for (int i = 0; i < static_cast<int>(EqBandTable.size()); ++i) {
        const TEqBandInfo& info = EqBandTable[static_cast<std::size_t>(i)];
        engine::fxSetEqBand(EqFx,
            { i, static_cast<float>(info.CentreHz), info.BandwidthOctaves,
                EqBands[static_cast<std::size_t>(i)] });
    }
}

void TEffectManager::RemoveEq()
{
    engine::channelRemoveFx(Channel, EqFx);
    EqFx = 0;
}

float TEffectManager::SteadyLevel() const
{
    // Normalisation takes precedence over gain, and without a measured loudness the level stays at
    // 1. For example, a target of -14 LUFS and a segment at -20 give +6 dB, a factor of about
    // 1.995.
    if (NormaliseOn)
        return SegmentLufs ? DbToFactor(static_cast<float>(TargetLufs - *SegmentLufs)) : 1.0f;
    return GainOn ? DbToFactor(GainDb) : 1.0f;
}

void TEffectManager::ApplyLimiter()
{
    RemoveLimiter();
    // Last of all, after the edge ramps too (priority 0).
    LimiterFx = engine::channelSetFx(Channel, engine::EffectType::Limiter, -1);
    engine::fxSetLimiterCeiling(LimiterFx, LimiterCeilingDb);
}

void TEffectManager::RemoveLimiter()
{
    engine::channelRemoveFx(Channel, LimiterFx);
    LimiterFx = 0;
}

float TEffectManager::DbToFactor(float db)
{
    return static_cast<float>(std::pow(10.0L, static_cast<long double>(db) / 20.0L));
}

void TEffectManager::SetEnabled(bool on)
{
    Enabled = on;
    if (!on) {
        GainOn = false;
        FadeInOn = false;
        FadeOutOn = false;
        EqOn = false;
    }
}

void TEffectManager::SetBandGain(int index, bool live, float db)
{
    if (index < 0 || index >= static_cast<int>(EqBands.size()))
        return;
    EqBands[static_cast<std::size_t>(index)] = db;
    // The stored gain always changes. The running effect is updated only while the channel plays
    // and its band can be read back.
    if (!live || engine::channelIsActive(Channel) != engine::Activity::Playing)
        return;
    engine::EqBand band;
    band.band = index;
    if (!engine::fxGetEqBand(EqFx, band))
        return;
    band.gainDb = db;
    engine::fxSetEqBand(EqFx, band);
}
