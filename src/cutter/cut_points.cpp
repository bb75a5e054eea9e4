/*
 * Edits a pair of start and end cut points by value. Each operation copies the pair and changes
 * one point through With, clamping the new value to the source length. Fault checks that start is
 * before end. FaultIn first tests the end against the length and only then the order.
 * CutPointsFaultText turns a fault into its message.
 */
#include "cutter/cut_points.h"

#include "base/time_text.h"
#include "base/translation.h"

#include <algorithm>

TCutPoints TCutPoints::With(TPoint point, std::uint32_t ms) const
{
    TCutPoints points = *this;
    (point == TPoint::Start ? points.StartMs : points.EndMs) = ms;
    return points;
}

std::optional<TCutPointsFault> TCutPoints::Fault() const
{
    if (StartMs < EndMs)
        return std::nullopt;
    return TCutPointsFault::StartNotBeforeEnd;
}

std::optional<TCutPointsFault> TCutPoints::FaultIn(std::uint32_t lengthMs) const
{
    if (EndMs > lengthMs)
        return TCutPointsFault::EndBeyondSource;
    return Fault();
}

TCutPoints TCutPoints::Stepped(TPoint point, bool up, std::uint32_t lengthMs) const
{
    const std::uint32_t ms = At(point);
    // Stepping down stops at 0 and does not wrap: a point smaller than StepMs goes to 0.
    if (!up)
        return With(point, ms < StepMs ? 0 : ms - StepMs);
    // In 64 bits: a point near the top of the 32-bit range must not wrap.
    return With(
        point, static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t { ms } + StepMs, lengthMs)));
}

TCutPoints TCutPoints::Committed(TPoint point, std::uint32_t ms, std::uint32_t lengthMs) const
{
    return With(point, std::min(ms, lengthMs));
}

TCutPoints TCutPoints::Dragged(TPoint point, std::uint32_t ms, std::uint32_t lengthMs) const
{
    ms = std::min(ms, lengthMs);
    // Holds start at least 1 ms before a valid end: with end at 5000, dragging start to 6000 gives
    // 4999. The rule is skipped when end is 0 or lies past the length, and end is held after start
    // only while start is inside the source.
    if (point == TPoint::Start && EndMs > 0 && EndMs <= lengthMs)
        ms = std::min(ms, EndMs - 1);
    else if (point == TPoint::End && StartMs < lengthMs)
        ms = std::max(ms, StartMs + 1);
    return With(point, ms);
}

TCutPoints TCutPoints::EndingAt(std::uint32_t endMs) const
{
    const std::uint32_t end = std::min(EndMs, endMs);
    // When the new end is at or before start, start resets to 0: points 8000–9000 ending at 5000
    // give 0–5000.
    return { StartMs < end ? StartMs : 0, end };
}

int PointMinuteDigits(std::uint32_t longestMs)
{
    // Counts the digits of the whole minutes, with at least 2: 6000000 ms is 100 minutes and gives
    // 3.
    return std::max(2, static_cast<int>(std::to_string(longestMs / 60000).size()));
}

std::string CutPointsFaultText(TCutPointsFault fault, std::uint32_t lengthMs)
{
    switch (fault) {
    case TCutPointsFault::StartNotBeforeEnd:
        return Tr("“开始时间”必须小于“结束时间”。");
    case TCutPointsFault::EndBeyondSource:
        return Tr("“结束时间”超出了源文件的长度（%s）。", MsToTimeText(lengthMs));
    }
    // Reached only for a value outside the enumeration, and gives an empty text.
    return {};
}
