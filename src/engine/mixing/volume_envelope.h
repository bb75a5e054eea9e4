#pragma once
// A mixer source's volume over its time in the mix: levels at nodes, linear
// in amplitude between them, per frame; before the first node the first
// one's level, after the last the last one's. Node frames count the frames
// the mixer takes from the source from the moment the envelope is set, so a
// source waiting out its delay does not move its envelope on.
//
// Guarded by the mixer's lock.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv::engine {

class VolumeEnvelope {
public:
    struct Node {
        std::int64_t frame;
        float level;
    };

    // Pre: frames do not decrease. No nodes: no envelope. Restarts the count.
    void set(std::vector<Node> nodes);
    // Scales frames of stereo samples in place and moves on by as many.
    void apply(float* stereo, std::size_t frames);

private:
    std::vector<Node> m_nodes;
    std::size_t m_next = 0; // the first node after m_frame
    std::int64_t m_frame = 0;
};

} // namespace zv::engine
