#pragma once
// The rules of the cut points [start, end], in milliseconds of the source, as
// the cutter page's edits and spin buttons and the cut job apply them.

#include <cstdint>
#include <optional>

// One click of a point's spin button.
inline constexpr std::uint32_t PointStepMs = 300;

// A spin click on a point at ms: down to no less than 0, up to no more than
// lengthMs (a point already beyond it comes back to it).
std::uint32_t StepPointMs(std::uint32_t ms, bool up, std::uint32_t lengthMs);
// A typed point at ms committed (Enter, or leaving its edit): no later than
// lengthMs, and then refused (none) unless on its side of otherMs, the other
// point: a start before the end, an end after the start.
std::optional<std::uint32_t> CommitPointMs(
    std::uint32_t ms, bool start, std::uint32_t otherMs, std::uint32_t lengthMs);
// A point dragged on the waveform to ms: within the source, and kept on its
// side of the other point when the two are in order (a start up to 1 ms
// before the end, an end from 1 ms after the start).
std::uint32_t DragPointMs(std::uint32_t ms, bool start, std::uint32_t otherMs, std::uint32_t lengthMs);
// The one order a segment can be played or cut in: start before end.
bool PointsInOrder(std::uint32_t startMs, std::uint32_t endMs);
// The minute digits of a point text that can show every time up to longestMs:
// at least two ("99:59.999"), three from 100 minutes on.
int PointMinuteDigits(std::uint32_t longestMs);
