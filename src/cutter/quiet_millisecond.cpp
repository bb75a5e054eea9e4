/*
 * Walks the milliseconds around the drop point, maps each to an index in the sample span, and
 * keeps the best ranked.
 */
#include "cutter/quiet_millisecond.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

std::int64_t MillisecondFrame(std::uint32_t ms, int rate)
{
    return static_cast<std::int64_t>(ms) * rate / 1000;
}

std::optional<std::uint32_t> QuietestMillisecond(std::span<const std::int16_t> samples,
    std::int64_t firstFrame, int rate, std::int64_t centreFrame, std::uint32_t centreMs, std::uint32_t lastMs)
{
    // 64-bit bounds, so centreMs + SnapReachMs cannot wrap near the uint32 maximum.
    const std::uint64_t from = centreMs > SnapReachMs ? centreMs - SnapReachMs : 0;
    const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t { centreMs } + SnapReachMs, lastMs);
    std::optional<std::uint32_t> quietest;
    // Loudness first, then distance from the drop: smaller is better.
    std::tuple<int, std::int64_t> best;
    // A 64-bit counter ends even when to is the uint32 maximum.
    for (std::uint64_t wide = from; wide <= to; ++wide) {
        const auto ms = static_cast<std::uint32_t>(wide);
        const std::int64_t index = MillisecondFrame(ms, rate) - firstFrame;
        if (index < 0 || index >= static_cast<std::int64_t>(samples.size()))
            continue;
        const std::tuple<int, std::int64_t> rank { std::abs(int { samples[static_cast<std::size_t>(index)] }),
            std::abs(MillisecondFrame(ms, rate) - centreFrame) };
        // Strict less keeps the earlier millisecond on a tie: at 48000 Hz, 98 and 102 ms both lie
        // 96 frames from a drop at 100 ms.
        if (!quietest || rank < best) {
            quietest = ms;
            best = rank;
        }
    }
    return quietest;
}
