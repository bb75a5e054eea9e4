/*
 * Scales stereo samples by a piecewise-linear level. m_next and m_frame persist between apply()
 * calls, so consecutive blocks continue one curve, and set() restarts both.
 */
#include "engine/mixing/volume_envelope.h"

#include <algorithm>

namespace zv::engine {

void VolumeEnvelope::set(std::vector<Node> nodes)
{
    m_nodes = std::move(nodes);
    m_next = 0;
    m_frame = 0;
}

void VolumeEnvelope::apply(float* stereo, std::size_t frames)
{
    if (m_nodes.empty())
        return;
    std::size_t i = 0;
    while (i < frames) {
        // Skips every node at or before the current frame. Nodes sharing a frame therefore give a
        // step, and b.frame - a.frame below is never zero.
        while (m_next < m_nodes.size() && m_nodes[m_next].frame <= m_frame)
            ++m_next;
        // Flat before the first node and after the last: to the next node, or
        // to the end of the block.
        if (m_next == 0 || m_next == m_nodes.size()) {
            const float level = m_next == 0 ? m_nodes.front().level : m_nodes.back().level;
            // Before the first node the flat run stops at that node, so its ramp starts on its own
            // frame.
            const std::size_t n = m_next == 0
                ? std::min(frames - i, static_cast<std::size_t>(m_nodes.front().frame - m_frame))
                : frames - i;
            if (level != 1.0f) {
                for (std::size_t k = 2 * i; k < 2 * (i + n); ++k)
                    stereo[k] *= level;
            }
            i += n;
            m_frame += static_cast<std::int64_t>(n);
            continue;
        }
        const Node& a = m_nodes[m_next - 1];
        const Node& b = m_nodes[m_next];
        const double slope
            = (static_cast<double>(b.level) - a.level) / static_cast<double>(b.frame - a.frame);
        const std::size_t n = std::min(frames - i, static_cast<std::size_t>(b.frame - m_frame));
        for (std::size_t k = 0; k < n; ++k) {
            // Example: nodes (0, 0.0) and (100, 1.0) give a slope of 0.01 and a level of 0.5 at
            // frame 50.
            const auto level = static_cast<float>(a.level + slope * static_cast<double>(m_frame - a.frame));
            stereo[2 * (i + k)] *= level;
            stereo[2 * (i + k) + 1] *= level;
            ++m_frame;
        }
        i += n;
    }
}

} // namespace zv::engine
