#pragma once
// Where in a waveform a cut point makes no click: the millisecond whose
// sample lies nearest zero. Points are whole milliseconds, so a place between
// two of them (a zero crossing) is no choice: both crossings around a crest
// may round to the crest's millisecond.

#include <cstdint>
#include <optional>
#include <span>

// Snapping looks this far either side of the point.
inline constexpr std::uint32_t SnapReachMs = 10;

// The frame a cut at ms starts on, at rate frames a second: the one the
// engine's seconds-to-bytes conversion rounds down to.
std::int64_t MillisecondFrame(std::uint32_t ms, int rate);

// Of the milliseconds within SnapReachMs of centreMs and no later than
// lastMs, the one whose sample is nearest zero; of as quiet ones, the one
// whose frame lies nearest centreFrame (where the point was dropped), the
// earlier on a tie. samples hold the mono sum from firstFrame on; a
// millisecond whose frame lies outside them is passed over. None when every
// one is.
std::optional<std::uint32_t> QuietestMillisecond(std::span<const std::int16_t> samples,
    std::int64_t firstFrame, int rate, std::int64_t centreFrame, std::uint32_t centreMs,
    std::uint32_t lastMs);
