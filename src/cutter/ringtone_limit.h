#pragma once
// The phone's limit on a ringtone: an iPhone plays at most 40 seconds of one.
// A cut's length counts after its tempo change, which stretches or shrinks
// the segment of the source between the cut points.

#include "cutter/cut_points.h"

#include <cstdint>
#include <string>

inline constexpr std::uint32_t RingtoneLimitMs = 40000;

// The length in milliseconds of the cut of points at tempoPercent (0 =
// unchanged, +20 plays 1.2 times as fast); the points in order.
double CutResultMs(const TCutPoints& points, float tempoPercent);
// That length in seconds with one decimal, rounded up: a cut a little over
// the limit never reads as "40.0".
std::string CutResultSecondsText(const TCutPoints& points, float tempoPercent);
// True when that cut lasts longer than RingtoneLimitMs.
bool RingtoneTooLong(const TCutPoints& points, float tempoPercent);
// The latest end point from startMs whose cut at tempoPercent lasts no longer
// than RingtoneLimitMs.
std::uint32_t RingtoneLimitEndMs(std::uint32_t startMs, float tempoPercent);
