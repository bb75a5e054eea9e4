#pragma once
// Where a waveform crosses zero, for snapping a cut point to a place where
// cutting makes no click.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Snapping looks this far either side of the point.
inline constexpr std::uint32_t ZeroCrossingReachMs = 10;

// The sample nearest to centre, at most reach samples away, where the signal
// crosses zero: of two neighbours on either side of zero (or a zero after a
// sample that is not), the one nearer zero, the later on a tie. Of two
// crossings as near to centre, the earlier. None when the signal does not
// cross zero there (silence included: zeros only do not cross).
std::optional<std::size_t> NearestZeroCrossing(
    std::span<const std::int16_t> samples, std::size_t centre, std::size_t reach);
