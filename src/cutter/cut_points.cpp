#include "cutter/cut_points.h"

#include <algorithm>
#include <string>

std::uint32_t StepPointMs(std::uint32_t ms, bool up, std::uint32_t lengthMs)
{
    if (!up)
        return ms < PointStepMs ? 0 : ms - PointStepMs;
    // In 64 bits: a point near the top of the 32-bit range must not wrap.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t { ms } + PointStepMs, lengthMs));
}

std::optional<std::uint32_t> CommitPointMs(
    std::uint32_t ms, bool start, std::uint32_t otherMs, std::uint32_t lengthMs)
{
    ms = std::min(ms, lengthMs);
    if (start ? !PointsInOrder(ms, otherMs) : !PointsInOrder(otherMs, ms))
        return std::nullopt;
    return ms;
}

std::uint32_t DragPointMs(std::uint32_t ms, bool start, std::uint32_t otherMs, std::uint32_t lengthMs)
{
    ms = std::min(ms, lengthMs);
    if (start && otherMs > 0 && otherMs <= lengthMs)
        return std::min(ms, otherMs - 1);
    if (!start && otherMs < lengthMs)
        return std::max(ms, otherMs + 1);
    return ms;
}

bool PointsInOrder(std::uint32_t startMs, std::uint32_t endMs)
{
    return startMs < endMs;
}

int PointMinuteDigits(std::uint32_t longestMs)
{
    return std::max(2, static_cast<int>(std::to_string(longestMs / 60000).size()));
}
