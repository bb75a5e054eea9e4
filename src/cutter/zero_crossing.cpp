/*
 * Scans a window of samples around a centre index for sign changes between neighbours. It keeps
 * the crossing sample nearest the centre.
 */
#include "cutter/zero_crossing.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The crossing between samples i - 1 and i, if they make one.
std::optional<std::size_t> CrossingAt(std::span<const std::int16_t> samples, std::size_t i)
{
    const int before = samples[i - 1];
    const int after = samples[i];
    const bool crosses = (before < 0 && after >= 0) || (before > 0 && after <= 0);
    if (!crosses)
        return std::nullopt;
    // Of the two samples, this picks the one with the smaller magnitude, and a tie gives i. For
    // example, -300 then 100 gives i.
    return std::abs(before) < std::abs(after) ? i - 1 : i;
}

} // namespace

std::optional<std::size_t> NearestZeroCrossing(
    std::span<const std::int16_t> samples, std::size_t centre, std::size_t reach)
{
    if (samples.size() < 2 || centre >= samples.size())
        return std::nullopt;
    const std::size_t from = centre > reach ? centre - reach : 0;
    const std::size_t to = std::min(samples.size() - 1, centre + reach);
    std::optional<std::size_t> nearest;
    std::size_t nearestDistance = reach + 1;
    // Starting at 1 keeps i - 1 valid. A crossing chosen at i - 1 may fall just before from, which
    // the next check rejects. The strict less-than keeps the earlier of two equally near
    // crossings.
    for (std::size_t i = std::max<std::size_t>(from, 1); i <= to; ++i) {
        const std::optional<std::size_t> crossing = CrossingAt(samples, i);
        if (!crossing || *crossing < from || *crossing > to)
            continue;
        const std::size_t distance = *crossing > centre ? *crossing - centre : centre - *crossing;
        if (distance < nearestDistance) {
            nearest = crossing;
            nearestDistance = distance;
        }
    }
    return nearest;
}
