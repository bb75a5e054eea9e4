#pragma once
// A channel where it is mixed: a playable channel at the output, or a source
// in a mixer. Holds the channel's data converted to the mix's format, what
// has been read ahead of the mix, and the maps from mixed and heard frames of
// the mix back to the channel's time line.
//
// Guarded by the channel's lock. Owned by a playable channel itself, by the
// mixer for a source. render() runs on the thread that renders the mix; the
// position queries on any thread.

#include "engine/mixing/mix_block.h"
#include "engine/mixing/output_converter.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace zv::engine {

class Channel;
class VolumeEnvelope;

class Voice {
public:
    Voice(int channelRate, int channels, int outputRate);

    // Playback moved: forgets what was read ahead and what was heard.
    void reset();
    // Output frames before frame are left to others: a channel started by a
    // callback begins where the callback fired.
    void startAt(std::int64_t frame) { m_startFrame = frame; }
    // The mix's frames are numbered anew, delta from the old numbers.
    void renumber(std::int64_t delta);
    // The channel's position at the next frame to mix; none before the first
    // read since the last reset.
    std::optional<std::int64_t> mixPosition() const;
    // The channel's position at output frame heardFrame; none when nothing
    // was mixed since the last reset.
    std::optional<std::int64_t> heardPosition(std::int64_t heardFrame);
    // Whether frames mixed since the last reset are still to be heard.
    bool sounding(std::int64_t heardFrame) const
    {
        return !m_heard.empty() && m_heard.back().frame > heardFrame;
    }

    // Output frames render() can add without waiting for a live channel
    // (see Channel::readableFrames); Channel::Unlimited for others. Across
    // rates it leaves the resampler's hold-back aside, so it may fall short.
    std::int64_t readableFrames(Channel& channel) const;

    // Adds the playing channel's next frames to the block, at its volume and
    // through envelope when there is one. Fires the channel's position syncs
    // at the frame where playback reaches them and its End syncs after its
    // last frame; stops where the channel stops playing (its end, or a
    // callback that stops or frees it) and where a live channel has nothing
    // more yet. Returns the frames of the block up to that point: all of
    // them while it plays on.
    std::size_t render(Channel& channel, MixBlock& block, VolumeEnvelope* envelope = nullptr);

private:
    // Where the channel stood after input frame input (counted from the reset).
    struct Mark {
        std::int64_t input;
        std::int64_t position;
    };
    // Where the channel stood at an output frame.
    struct Heard {
        std::int64_t frame;
        std::int64_t position;
    };

    enum class Fill { Read, Waiting, Ended };

    std::size_t readyFrames() const { return m_ready.size() / 2 - m_readyAt; }
    // Reads and converts about outFrames more output frames. Waiting when a
    // live channel has nothing yet; Ended once the channel's data has ended
    // and everything is converted.
    Fill fill(Channel& channel, std::size_t outFrames);
    void finish(Channel& channel);
    // The data ended before the stated end (a file cut off): its last
    // frames fall to silence instead of stopping at full level.
    void rampTail();
    std::int64_t positionAt(std::int64_t output) const;
    // The first output frame at which the channel reaches position; none
    // when that lies beyond what has been read.
    std::optional<std::int64_t> outputFrameOf(std::int64_t position) const;
    void dropHeardBefore(std::int64_t frame);
    void dropMarksBefore(std::int64_t output);

    int m_inRate;
    int m_channels;
    int m_outRate;
    OutputConverter m_converter;
    std::vector<std::int16_t> m_pcm; // one read of the channel
    std::vector<float> m_ready; // converted, not yet mixed, from m_readyAt frames on
    std::size_t m_readyAt = 0;
    std::int64_t m_read = 0; // input frames read since the reset
    std::int64_t m_mixed = 0; // output frames mixed since the reset
    bool m_inputEnded = false;
    std::size_t m_tailFrames;
    // The channel's length as stated when reading began; none for live
    // channels and channels of unknown length.
    std::optional<std::int64_t> m_statedEnd;
    std::int64_t m_startFrame = 0;
    std::deque<Mark> m_marks; // the first at or before the mixed frames
    std::deque<Heard> m_heard; // the first at or before the heard frame
};

} // namespace zv::engine
