#include "cutter/ringtone_limit.h"

#include <cmath>

namespace {

// Source milliseconds per cut millisecond, as a percentage: exact in a double
// for the whole percents the effect group offers, so a cut of exactly the
// limit never reads as longer.
double SpeedPercent(float tempoPercent)
{
    return 100.0 + tempoPercent;
}

} // namespace

double CutResultMs(const TCutPoints& points, float tempoPercent)
{
    return (static_cast<double>(points.EndMs) - points.StartMs) * 100.0 / SpeedPercent(tempoPercent);
}

std::string CutResultSecondsText(const TCutPoints& points, float tempoPercent)
{
    const auto tenths = static_cast<std::uint32_t>(std::ceil(CutResultMs(points, tempoPercent) / 100));
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

bool RingtoneTooLong(const TCutPoints& points, float tempoPercent)
{
    return (static_cast<double>(points.EndMs) - points.StartMs) * 100.0
        > RingtoneLimitMs * SpeedPercent(tempoPercent);
}

std::uint32_t RingtoneLimitEndMs(std::uint32_t startMs, float tempoPercent)
{
    return startMs
        + static_cast<std::uint32_t>(std::floor(RingtoneLimitMs * SpeedPercent(tempoPercent) / 100.0));
}
