#pragma once
// A channel that mixes decode channels, its sources, into 16-bit stereo at
// its own rate. Each source goes through a Voice of its own (resampled and
// mapped to the mix's format, at its volume attribute, through its envelope),
// so its syncs fire at the exact frame of the mix where the source reaches
// them, inside the mixer's data request and before the mixer decides whether
// it has run out of sources. A source a callback adds starts at the frame
// where the callback fired, within the same request: an end sync that adds
// the next source joins the two without a gap.
//
// Locks: the mixer's lock guards the list of sources and their envelopes;
// each source's voice is guarded by the source's lock. Rendering holds the
// mixer's lock and takes each source's in turn, so a source's callbacks run
// with both held (see engine_state.h for the order). They may add, remove
// and free sources of this mixer, itself included: the list changes in
// place, and entries leave it only once no rendering walks it.

#include "engine/mixing/channel.h"
#include "engine/mixing/mix_block.h"
#include "engine/mixing/voice.h"
#include "engine/mixing/volume_envelope.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zv::engine {

class Mixer final : public Channel {
    struct Key {
        explicit Key() = default;
    };

public:
    // flags: StreamDecode, MixerEndWhenEmpty. Pre: rate > 0.
    Mixer(Key, int rate, std::uint32_t flags);
    static std::shared_ptr<Mixer> create(int rate, std::uint32_t flags);
    // Lets the sources go that were not released.
    ~Mixer() override;

    const ChannelInfo& info() const override { return m_info; }
    std::int64_t lengthFrames() override { return -1; }
    // The frames produced so far.
    std::int64_t positionFrames() override { return m_position; }
    // Renumbers the frames to come; the sources carry on, and one waiting
    // out its delay keeps what is left of it.
    bool seekFrames(std::int64_t frame) override;
    // Mixes the sources' next frames. With MixerEndWhenEmpty, once no source
    // is left that has not ended, the data stops where the last one ended (0
    // when that was before this read); otherwise the mix goes on in silence.
    std::int64_t readFrames(std::int16_t* out, std::size_t frames) override;
    // Live while a live source (a capture) plays in it: the frames every
    // such source can fill, so the mix never runs ahead of what it captured
    // and the other sources stay in step with it. Takes the sources' locks.
    std::int64_t readableFrames() override;

    // The sources, by handle; all with the mixer's lock held. A source added
    // from one of its callbacks starts delayFrames after the frame where the
    // callback fired, otherwise after the next frame to produce. Takes the
    // source's lock.
    void addSource(Handle handle, std::shared_ptr<Channel> source, bool autoFree, std::int64_t delayFrames);
    // False when the source is not in the mixer. Takes the source's lock.
    bool removeSource(Handle handle);
    bool setEnvelope(Handle handle, std::vector<VolumeEnvelope::Node> nodes);

    struct Released {
        Handle handle;
        bool autoFree;
    };
    // Lets every source go, for freeing the mixer. Takes the sources' locks.
    std::vector<Released> releaseSources();

private:
    struct Source {
        Handle handle;
        std::shared_ptr<Channel> channel;
        bool autoFree;
        std::int64_t start; // the mix's frame where it begins
        Voice voice;
        VolumeEnvelope envelope;
        bool live = true; // neither ended nor removed
        bool removed = false;
    };

    Source* find(Handle handle) const;
    void detach(Source& source);
    // Renders frames frames of every source into m_sum; returns the frames
    // up to where the last source that ended in them ended, or frames while
    // one plays on or waits.
    std::size_t render(std::size_t frames);

    ChannelInfo m_info;
    bool m_endWhenEmpty;
    std::int64_t m_position = 0;
    std::vector<std::unique_ptr<Source>> m_sources; // in the order they were added
    std::vector<float> m_sum;
    MixBlock m_block {};
    bool m_rendering = false;
};

} // namespace zv::engine
