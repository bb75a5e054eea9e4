/*
 * Keeps the state that decode channels and played channels share: a volume, an ordered chain of
 * effects, syncs, an optional encoder tap and the voices that carry played sound to the output.
 * getData pulls frames through readProcessed. That runs the subclass's readFrames and the effects
 * in place, or goes through readDelayed when the effects add latency, and each frame getData
 * returns is also written to the encoder. setPositionFrames resets what depends on the position:
 * the end flag, effect state and latency counters, syncs and voices. play, pause and render drive
 * a played channel's Voice, and the reported position and activity come from that voice when it
 * knows them.
 */
#include "engine/mixing/channel.h"

#include "engine/effects/effect.h"
#include "engine/error.h"
#include "engine/mixing/voice.h"
#include "engine/processes/encoder.h"

#include <algorithm>
#include <cmath>

namespace zv::engine {

Channel::Channel(bool decode)
    : m_mutex(std::make_shared<std::recursive_mutex>())
    , m_decode(decode)
{
}

Channel::~Channel() = default;

// Never below 1, so the read before a sync that was not fired is never zero frames, which getData
// would take as the source's end.
std::int64_t Channel::framesUntil(std::int64_t position)
{
    return std::max<std::int64_t>(1, position - positionFrames());
}

bool Channel::setAttribute(Attribute attribute, float value)
{
    if (attribute != Attribute::Volume || !std::isfinite(value))
        return fail(BadParameter, false);
    // Out-of-range volumes are clamped to 0..1 rather than refused; only non-finite values fail.
    m_volume.set(std::clamp(value, 0.0f, 1.0f));
    return true;
}

bool Channel::getAttribute(Attribute attribute, float& value) const
{
    if (attribute != Attribute::Volume)
        return fail(BadParameter, false);
    value = m_volume.value();
    return true;
}

std::int64_t Channel::getData(void* buffer, std::uint32_t bytes)
{
    if (!m_decode)
        return fail(NotDecodeChannel, std::int64_t { -1 });
    if (m_ended)
        return fail(Ended, std::int64_t { -1 });
    // The request is cut to whole frames and to what the source can give now; e.g. 1000 bytes of
    // 4-byte frames gives 250, fewer if readableFrames is smaller.
    const auto frames = static_cast<std::size_t>(
        std::min<std::int64_t>(bytes / static_cast<std::uint32_t>(frameBytes()), readableFrames()));
    // A request of zero frames returns 0 without firing syncs or touching the end flag.
    if (frames == 0)
        return 0;
    auto* samples = static_cast<std::int16_t*>(buffer);
    std::size_t done = 0;
    // Every pass re-reads the state: a callback may have moved or freed the
    // channel, or changed its syncs.
    while (!m_freed && !m_ended) {
        const auto syncAt = m_syncs.nextPosition();
        // fireNext returns true when it fired a sync; the loop then starts over without reading.
        if (syncAt && m_syncs.fireNext(positionFrames()))
            continue;
        if (done == frames)
            break;
        auto want = frames - done;
        // Reading stops at the next sync so that it fires at its frame: at position 1000 with a
        // sync at 1200, a request of 512 reads only 200 in this pass.
        if (syncAt)
            want = std::min(want, static_cast<std::size_t>(framesUntil(*syncAt)));
        std::int16_t* at = samples + done * static_cast<std::size_t>(channels());
        const std::int64_t got = readProcessed(at, want);
        // A read error after some frames keeps those frames; only an error on the first pass
        // returns -1, with the error readProcessed left.
        if (got < 0) {
            if (done == 0)
                return -1;
            break;
        }
        // Zero frames marks the source's end: the end syncs fire here once, as later calls fail
        // with Ended before reading.
        if (got == 0) {
            m_ended = true;
            m_syncs.fireEnd();
            break;
        }
        // A dead encoder does not stop decoding; encodeStop reports it.
        if (m_encoder)
            m_encoder->write(at, static_cast<std::size_t>(got * frameBytes()));
        done += static_cast<std::size_t>(got);
    }
    // done is zero here only when a callback freed or ended the channel, or the source ended,
    // before any frame was read.
    if (done == 0)
        return fail(m_freed ? BadHandle : Ended, std::int64_t { -1 });
    return static_cast<std::int64_t>(done) * frameBytes();
}

std::int64_t Channel::readProcessed(std::int16_t* out, std::size_t frames)
{
    // Only effects with latency need the delayed path; with none, the effects run in place on the
    // frames just read.
    if (m_latency > 0)
        return readDelayed(out, frames);
    const std::int64_t got = readFrames(out, frames);
    if (got > 0)
        runEffects(out, static_cast<std::size_t>(got));
    return got;
}

// The effects give out their sound m_latency frames late: the first frames
// they give out after a reset are their silence and are dropped, and at the
// source's end silence pushes out the frames they still hold.
std::int64_t Channel::readDelayed(std::int16_t* out, std::size_t frames)
{
    const auto ch = static_cast<std::size_t>(channels());
    std::size_t done = 0;
    while (done < frames) {
        // Reads up to the frames still wanted plus those still to drop, so the output can be
        // filled after the effects' silence is dropped; e.g. 256 wanted with m_dropLeft 64 reads
        // up to 320.
        const auto readable = static_cast<std::size_t>(
            std::min<std::int64_t>(readableFrames(), static_cast<std::int64_t>(frames - done + m_dropLeft)));
        m_delayBuffer.resize((frames - done + m_dropLeft) * ch);
        std::int64_t got = readable > 0 ? readFrames(m_delayBuffer.data(), readable) : 0;
        if (got < 0)
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        auto fed = static_cast<std::size_t>(got);
        if (fed > 0) {
            m_heldFrames += fed;
        } else {
            // Frames were readable yet none came, so the source has ended: silence for the held
            // frames plus any pending drop pushes them out of the effects. With nothing held, or
            // nothing readable, the loop stops.
            if (readable > 0 && m_heldFrames > 0)
                fed = m_dropLeft + std::min(frames - done, m_heldFrames);
            if (fed == 0)
                break;
            std::fill_n(m_delayBuffer.begin(), fed * ch, std::int16_t { 0 });
        }
        runEffects(m_delayBuffer.data(), fed);
        const std::size_t dropped = std::min(m_dropLeft, fed);
        m_dropLeft -= dropped;
        // Capped by m_heldFrames, so the silence fed in never comes out as more frames than the
        // source supplied.
        const std::size_t given = std::min(fed - dropped, m_heldFrames);
        std::copy_n(
            m_delayBuffer.begin() + static_cast<std::ptrdiff_t>(dropped * ch), given * ch, out + done * ch);
        m_heldFrames -= given;
        done += given;
    }
    return static_cast<std::int64_t>(done);
}

void Channel::resetLatency()
{
    // The latency is summed again over all effects after each reset, and that many frames of
    // output are dropped once more.
    m_latency = 0;
    for (const auto& attached : m_effects) {
        attached.effect->reset();
        m_latency += attached.effect->latencyFrames(rate());
    }
    m_dropLeft = m_latency;
    m_heldFrames = 0;
}

bool Channel::setPositionFrames(std::int64_t frame)
{
    if (!seekFrames(frame))
        return false;
    m_ended = false;
    resetLatency();
    m_syncs.rearm(frame);
    if (m_voice)
        m_voice->reset();
    if (m_mixVoice)
        m_mixVoice->reset();
    return true;
}

void Channel::runEffects(std::int16_t* samples, std::size_t frames)
{
    if (m_effects.empty())
        return;
    const int ch = channels();
    const std::size_t count = frames * static_cast<std::size_t>(ch);
    m_effectBuffer.resize(count);
    // Samples go to float around ±1 for the effects and back to 16 bits with rounding and
    // clamping; e.g. 16384 becomes 0.5, and an effect's 1.2 becomes 32767 instead of wrapping.
    for (std::size_t i = 0; i < count; ++i)
        m_effectBuffer[i] = samples[i] * (1.0f / 32768.0f);
    for (const auto& attached : m_effects)
        attached.effect->process(m_effectBuffer.data(), frames, ch, rate());
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = std::nearbyint(m_effectBuffer[i] * 32768.0f);
        samples[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
}

void Channel::addEffect(Handle handle, std::shared_ptr<Effect> effect, int priority)
{
    // Stable: among equal priorities the earlier effect runs first.
    const auto at = std::find_if(m_effects.begin(), m_effects.end(),
        [priority](const AttachedEffect& e) { return e.priority < priority; });
    // Joining mid-stream, a look-ahead effect's first output is its silence.
    const std::size_t latency = effect->latencyFrames(rate());
    m_latency += latency;
    m_dropLeft += latency;
    m_effects.insert(at, AttachedEffect { handle, std::move(effect), priority });
}

bool Channel::removeEffect(Handle handle)
{
    const auto at = std::find_if(
        m_effects.begin(), m_effects.end(), [handle](const AttachedEffect& e) { return e.handle == handle; });
    if (at == m_effects.end())
        return false;
    // What a look-ahead effect held goes with it.
    const std::size_t latency = at->effect->latencyFrames(rate());
    m_latency -= latency;
    // Clamped at zero, since fewer frames may be held or still to drop than this effect's latency.
    m_heldFrames -= std::min(m_heldFrames, latency);
    m_dropLeft -= std::min(m_dropLeft, latency);
    m_effects.erase(at);
    return true;
}

void Channel::setEncoder(Handle handle, std::shared_ptr<Encoder> encoder)
{
    m_encoderHandle = handle;
    m_encoder = std::move(encoder);
}

void Channel::clearEncoder()
{
    m_encoderHandle = 0;
    m_encoder.reset();
}

std::int64_t Channel::syncPositionFrames()
{
    // The channel's own voice comes first, then the mixer's; when neither gives a mix position,
    // the decode position is used.
    if (Voice* voice = m_voice ? m_voice.get() : m_mixVoice) {
        if (const auto position = voice->mixPosition())
            return *position;
    }
    return positionFrames();
}

Activity Channel::activity() const
{
    if (m_decode)
        return m_ended || m_freed ? Activity::Stopped : Activity::Playing;
    return m_activity;
}

Activity Channel::heardActivity(std::int64_t heardFrame) const
{
    // A played channel whose data has ended still counts as playing while its voice sounds at the
    // heard frame, so the tail still in the output is reported.
    if (!m_decode && m_activity == Activity::Stopped && m_ended && m_voice && m_voice->sounding(heardFrame))
        return Activity::Playing;
    return activity();
}

bool Channel::play(bool restart, int outputRate, std::int64_t startFrame)
{
    // An ended channel starts again from frame 0 even when restart is false.
    if ((restart || m_ended) && !setPositionFrames(0))
        return false;
    // The voice is made once, at the first play, with that call's output rate; later calls keep it
    // and only restart it at startFrame.
    if (!m_voice)
        m_voice = std::make_unique<Voice>(rate(), channels(), outputRate);
    m_voice->startAt(startFrame);
    m_activity = Activity::Playing;
    return true;
}

bool Channel::pause()
{
    // Pausing a paused channel succeeds; only a stopped one fails.
    if (m_activity == Activity::Stopped)
        return fail(NotPlaying, false);
    m_activity = Activity::Paused;
    return true;
}

void Channel::endPlayback()
{
    m_activity = Activity::Stopped;
    m_ended = true;
}

void Channel::render(MixBlock& block)
{
    if (m_activity == Activity::Playing && m_voice)
        m_voice->render(*this, block);
}

std::int64_t Channel::playbackPositionFrames(std::int64_t heardFrame)
{
    if (m_voice) {
        // The frame being heard comes first, then what the voice has mixed, then the decode
        // position.
        if (const auto heard = m_voice->heardPosition(heardFrame))
            return *heard;
        if (const auto mixed = m_voice->mixPosition())
            return *mixed;
    }
    return positionFrames();
}

void Channel::markFreed()
{
    // Syncs and the encoder are dropped at once, so no callback or write follows the free;
    // getData's loop checks m_freed and stops.
    m_freed = true;
    m_activity = Activity::Stopped;
    m_syncs.clear();
    clearEncoder();
}

} // namespace zv::engine
