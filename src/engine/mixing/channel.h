#pragma once
// Base of every channel: the data path shared by file streams, tempo
// streams, mixers and captures (read, effects by priority, encoder, syncs),
// the attributes, and the state of a playable channel at the output.
//
// Not thread-safe on its own: every call holds the channel's lock (mutex()),
// which the engine's API and the output's mixing thread take. Sync callbacks
// run with it held, so they may call the engine on the same channel.

#include "engine/effects/volume_ramp.h"
#include "engine/engine.h"
#include "engine/mixing/mix_block.h"
#include "engine/mixing/sync_list.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zv::engine {

class Effect;
class Encoder;
class Voice;

class Channel {
public:
    explicit Channel(bool decode);
    virtual ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    virtual const ChannelInfo& info() const = 0;
    // Frames on the channel's own time line; -1 when unknown.
    virtual std::int64_t lengthFrames() = 0;
    virtual std::int64_t positionFrames() = 0;
    // False, with the error recorded, when the frame cannot be reached.
    virtual bool seekFrames(std::int64_t frame) = 0;
    // Reads up to frames frames of interleaved PCM before effects. Returns
    // the frames read, 0 at the end, or -1 with the error recorded. Never
    // asked for more than readableFrames().
    virtual std::int64_t readFrames(std::int16_t* out, std::size_t frames) = 0;
    // Frames a read can deliver now. A live channel (a capture, or a mixer
    // with one among its sources) has only what has arrived; 0 then means
    // "not yet", not the end. Others have everything up to their end.
    static constexpr std::int64_t Unlimited = INT64_MAX;
    virtual std::int64_t readableFrames() { return Unlimited; }
    // Frames to read (at least 1) until positionFrames() reaches position.
    virtual std::int64_t framesUntil(std::int64_t position);

    virtual bool setAttribute(Attribute attribute, float value);
    virtual bool getAttribute(Attribute attribute, float& value) const;

    // Shared by every channel that reads another one directly.
    std::recursive_mutex& mutex() const { return *m_mutex; }

    int rate() const { return info().rate; }
    int channels() const { return info().channels; }
    int frameBytes() const { return 2 * channels(); }
    bool isDecode() const { return m_decode; }
    bool ended() const { return m_ended; }

    // Reads, runs the effects, fires the syncs where the data reaches them
    // and feeds the encoder. Returns bytes (up to what is readable: 0 when a
    // live channel has nothing yet), or -1 with Ended or DecodeFailed.
    std::int64_t getData(void* buffer, std::uint32_t bytes);
    // Reads and runs the effects: the data path of a playing channel.
    std::int64_t readProcessed(std::int16_t* out, std::size_t frames);
    // The time-line position of the next frame readProcessed delivers:
    // behind positionFrames() by what a look-ahead effect holds. A voice
    // follows it, so what is heard, and the syncs that act on it, keep their
    // place; a decode channel's syncs count on positionFrames(), where its
    // effects stand.
    std::int64_t deliveredPositionFrames()
    {
        return positionFrames() - static_cast<std::int64_t>(m_heldFrames);
    }
    // Repositions, clears the end mark and rearms the position syncs.
    bool setPositionFrames(std::int64_t frame);

    void addEffect(Handle handle, std::shared_ptr<Effect> effect, int priority);
    bool removeEffect(Handle handle);

    void setEncoder(Handle handle, std::shared_ptr<Encoder> encoder);
    Handle encoderHandle() const { return m_encoderHandle; }
    void clearEncoder();

    SyncList& syncs() { return m_syncs; }
    // Where the syncs measure from: the next frame to mix of a playable
    // channel or a mixer's source, otherwise the read position.
    std::int64_t syncPositionFrames();
    // A decode channel joins a mixer, which mixes it through voice, or
    // leaves it (nullptr). Repositioning the channel resets the voice.
    void setMixVoice(Voice* voice) { m_mixVoice = voice; }
    bool mixed() const { return m_mixVoice != nullptr; }
    VolumeRamp& volume() { return m_volume; }

    // A decode channel is Playing until its data has ended or it is freed.
    Activity activity() const;
    // As the listener knows it: a channel that played to its end is Playing
    // until its last frame has been heard at output frame heardFrame.
    Activity heardActivity(std::int64_t heardFrame) const;
    // Playable channels. outputRate: of the mix the channel joins; it plays
    // from output frame startFrame on. A channel that played to its end
    // starts again from the beginning.
    bool play(bool restart, int outputRate, std::int64_t startFrame);
    bool pause();
    void stop() { m_activity = Activity::Stopped; }
    // The voice's report that the last frame has been mixed.
    void endPlayback();
    // The output's mixing thread: adds the channel's next frames to the
    // block while it plays (see Voice::render).
    void render(MixBlock& block);
    // Where playback stands: for a playable channel the frame being heard at
    // output frame heardFrame, otherwise positionFrames().
    std::int64_t playbackPositionFrames(std::int64_t heardFrame);

    // The handle is gone: playback stops, no sync fires any more and the
    // encoder is let go. The object lives on while others hold it.
    void markFreed();
    bool freed() const { return m_freed; }

protected:
    // For a channel that reads other's data directly.
    void shareLockWith(const Channel& other) { m_mutex = other.m_mutex; }

private:
    void runEffects(std::int16_t* samples, std::size_t frames);
    // readProcessed when an effect looks ahead.
    std::int64_t readDelayed(std::int16_t* out, std::size_t frames);
    // After a seek: the effects forget the sound before it.
    void resetLatency();

    struct AttachedEffect {
        Handle handle;
        std::shared_ptr<Effect> effect;
        int priority;
    };

    std::shared_ptr<std::recursive_mutex> m_mutex;
    bool m_decode;
    bool m_ended = false;
    bool m_freed = false;
    Activity m_activity = Activity::Stopped;
    VolumeRamp m_volume;
    SyncList m_syncs;
    std::unique_ptr<Voice> m_voice; // from the first play on; never replaced, as it may be rendering
    Voice* m_mixVoice = nullptr; // of the mixer the channel is a source of
    std::vector<AttachedEffect> m_effects; // highest priority first
    std::vector<float> m_effectBuffer;
    std::size_t m_latency = 0; // frames the effects give their sound out late
    std::size_t m_dropLeft = 0; // of the effects' silence, still to drop
    std::size_t m_heldFrames = 0; // of the source's, inside the effects
    std::vector<std::int16_t> m_delayBuffer;
    Handle m_encoderHandle = 0;
    std::shared_ptr<Encoder> m_encoder;
};

} // namespace zv::engine
