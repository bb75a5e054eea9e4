// Entry points of engine.h: effects on channels and their parameters.

#include "engine/engine.h"

#include "engine/effects/peaking_eq.h"
#include "engine/effects/true_peak_limiter.h"
#include "engine/effects/volume_effect.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/mixing/channel.h"

#include <cmath>

namespace zv::engine {
namespace {

// The effect fx of the given type and the channel carrying it; BadHandle
// when there is none.
template <typename T>
std::shared_ptr<T> findEffect(Handle fx, EffectType type, std::shared_ptr<Channel>& owner)
{
    // The engine lock lasts only for the lookup and is gone when this returns, so withEffect takes
    // the channel's lock without holding it; channelSetFx takes them the other way round, channel
    // first and then engine.
    const EngineLock engine;
    const auto it = engine->effects.find(fx);
    // An existing handle of another effect type is treated the same as an unknown handle.
    if (it == engine->effects.end() || it->second.type != type)
        return fail(BadHandle, std::shared_ptr<T> {});
    // owner keeps the channel alive once the engine lock is dropped.
    owner = it->second.owner;
    return std::static_pointer_cast<T>(it->second.effect);
}

// Runs change on the effect fx with its channel locked. False with BadHandle
// when the effect or its channel is gone.
template <typename T, typename Change> bool withEffect(Handle fx, EffectType type, Change change)
{
    std::shared_ptr<Channel> owner;
    const auto effect = findEffect<T>(fx, type, owner);
    if (!effect)
        return false;
    const std::lock_guard lock(owner->mutex());
    // The channel may have been freed between the lookup and taking its lock; shutdown marks
    // channels freed under this same lock.
    if (owner->freed())
        return fail(BadHandle, false);
    // The result of change is returned as it is, so a change that fails records its own error.
    return change(*effect);
}

} // namespace

Handle channelSetFx(Handle handle, EffectType type, int priority)
{
    const LockedChannel channel(handle);
    if (!channel)
        return 0;
    std::shared_ptr<Effect> effect;
    // Any type other than PeakEq or Limiter gets a VolumeEffect.
    if (type == EffectType::PeakEq)
        effect = std::make_shared<PeakingEq>();
    else if (type == EffectType::Limiter)
        effect = std::make_shared<TruePeakLimiter>();
    else
        effect = std::make_shared<VolumeEffect>();
    Handle fx = 0;
    {
        const EngineLock engine;
        // Freed while this call waited for the channel's lock.
        if (!engine->channels.contains(handle))
            return fail(BadHandle, Handle { 0 });
        fx = engine->newHandle();
        // The entry records the channel's handle, which channelRemoveFx checks, and a shared
        // pointer to the channel, which findEffect hands out as owner.
        engine->effects.emplace(fx, EffectEntry { handle, type, channel.shared(), effect });
    }
    // The channel's lock is still held, so the effect joins its data path only once its handle is
    // registered.
    channel->addEffect(fx, std::move(effect), priority);
    setError(Ok);
    return fx;
}

bool channelRemoveFx(Handle handle, Handle fx)
{
    const LockedChannel channel(handle);
    if (!channel)
        return false;
    {
        const EngineLock engine;
        const auto it = engine->effects.find(fx);
        // An fx that belongs to another channel counts as BadHandle and is left in place.
        if (it == engine->effects.end() || it->second.channel != handle)
            return fail(BadHandle, false);
        engine->effects.erase(it);
    }
    channel->removeEffect(fx);
    setError(Ok);
    return true;
}

bool fxSetEqBand(Handle fx, const EqBand& band)
{
    // Negative and zero gains pass this check; design makes a 0 dB band a pass-through.
    if (band.band < 0 || !std::isfinite(band.centreHz) || band.centreHz <= 0
        || !std::isfinite(band.bandwidthOctaves) || band.bandwidthOctaves <= 0
        || !std::isfinite(band.gainDb)) {
        // A stale handle still counts as the failure.
        std::shared_ptr<Channel> owner;
        // A bad handle is reported as BadHandle, ahead of BadParameter.
        if (!findEffect<PeakingEq>(fx, EffectType::PeakEq, owner))
            return false;
        return fail(BadParameter, false);
    }
    // setBand adds the band when its number is new, and otherwise replaces it and marks it for
    // redesign.
    if (!withEffect<PeakingEq>(fx, EffectType::PeakEq, [&band](PeakingEq& eq) {
            eq.setBand(band);
            return true;
        }))
        return false;
    setError(Ok);
    return true;
}

bool fxGetEqBand(Handle fx, EqBand& band)
{
    // band.band is the input: a band number that was never set gives BadParameter.
    if (!withEffect<PeakingEq>(fx, EffectType::PeakEq,
            [&band](const PeakingEq& eq) { return eq.getBand(band) ? true : fail(BadParameter, false); }))
        return false;
    setError(Ok);
    return true;
}

bool fxSetVolume(Handle fx, float level)
{
    // A level of 0 is accepted.
    if (!std::isfinite(level) || level < 0) {
        std::shared_ptr<Channel> owner;
        if (!findEffect<VolumeEffect>(fx, EffectType::Volume, owner))
            return false;
        return fail(BadParameter, false);
    }
    if (!withEffect<VolumeEffect>(fx, EffectType::Volume, [level](VolumeEffect& volume) {
            volume.setLevel(level);
            return true;
        }))
        return false;
    setError(Ok);
    return true;
}

bool fxSlideVolume(Handle fx, float target, std::uint32_t ms)
{
    // Only target is checked; any ms value is passed on.
    if (!std::isfinite(target) || target < 0) {
        std::shared_ptr<Channel> owner;
        if (!findEffect<VolumeEffect>(fx, EffectType::Volume, owner))
            return false;
        return fail(BadParameter, false);
    }
    if (!withEffect<VolumeEffect>(fx, EffectType::Volume, [target, ms](VolumeEffect& volume) {
            volume.slideLevel(target, ms);
            return true;
        }))
        return false;
    setError(Ok);
    return true;
}

bool fxGetVolume(Handle fx, float& level)
{
    if (!withEffect<VolumeEffect>(fx, EffectType::Volume, [&level](const VolumeEffect& volume) {
            level = volume.level();
            return true;
        }))
        return false;
    setError(Ok);
    return true;
}

bool fxSetLimiterCeiling(Handle fx, float dbtp)
{
    // The ceiling must be at most 0 dBTP; 0 itself is accepted.
    if (!std::isfinite(dbtp) || dbtp > 0) {
        std::shared_ptr<Channel> owner;
        if (!findEffect<TruePeakLimiter>(fx, EffectType::Limiter, owner))
            return false;
        return fail(BadParameter, false);
    }
    if (!withEffect<TruePeakLimiter>(fx, EffectType::Limiter, [dbtp](TruePeakLimiter& limiter) {
            limiter.setCeilingDb(dbtp);
            return true;
        }))
        return false;
    setError(Ok);
    return true;
}

} // namespace zv::engine
