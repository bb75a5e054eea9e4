#pragma once
// Gathers the peaks of a time line cut into equal spans (see
// channelGetLevels) and hands them on in pieces as the spans fill, in order.

#include "engine/engine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv::engine {

class LevelCollector {
public:
    // lengthFrames: the time line's length; frames beyond it count in the last span.
    LevelCollector(std::size_t spans, std::int64_t lengthFrames, const LevelsCallback& deliver);

    std::size_t spans() const { return m_peaks.size(); }
    // The span frame falls in.
    std::size_t spanOf(std::int64_t frame) const;
    // Raises the peaks of the spans that interleaved frames starting at
    // firstFrame fall in to their mono down-mix.
    void take(std::int64_t firstFrame, const std::int16_t* pcm, std::int64_t frames, int channels);
    // Raises one span's peak to that of the frames, wherever they lie.
    void takeInto(std::size_t span, const std::int16_t* pcm, std::int64_t frames, int channels);
    // Gives the spans after first up to end first's peak.
    void spread(std::size_t first, std::size_t end);
    // Hands on the spans before span once enough of them wait; false when
    // deliver asked to stop.
    bool complete(std::size_t span);
    // Hands on every span not yet delivered.
    bool finish();

private:
    bool deliverUpTo(std::size_t span);

    std::vector<std::uint16_t> m_peaks;
    std::int64_t m_length;
    const LevelsCallback& m_deliver;
    std::size_t m_delivered = 0;
    std::size_t m_piece; // spans handed on at a time, at least
};

} // namespace zv::engine
