/*
 * Chooses the time ruler's label step and writes its labels. RulerStepMs tries each listed step
 * from finest up, then falls back to whole hours; RulerLabel writes fractions of a second only
 * when that step has them.
 */
#include "cutter/time_ruler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::uint32_t Second = 1000;
constexpr std::uint32_t Minute = 60 * Second;
constexpr std::uint32_t Hour = 60 * Minute;

constexpr std::array<std::uint32_t, 22> Steps { 1, 2, 5, 10, 20, 50, 100, 200, 500, Second, 2 * Second,
    5 * Second, 10 * Second, 15 * Second, 30 * Second, Minute, 2 * Minute, 5 * Minute, 10 * Minute,
    20 * Minute, 30 * Minute, Hour };

bool ShowsMilliseconds(std::uint32_t stepMs)
{
    return stepMs % Second != 0;
}

} // namespace

std::uint32_t RulerStepMs(double msPerPixel, int wholeGap, int fractionGap)
{
    const auto fits = [&](std::uint32_t stepMs) {
        // A step's pixel width is stepMs / msPerPixel. At 10 ms per pixel with gaps 60 and 80: 500
        // ms is 50 pixels and short of 80, 1000 ms is 100 pixels and passes 60, so the step is one
        // second.
        return stepMs / msPerPixel >= (ShowsMilliseconds(stepMs) ? fractionGap : wholeGap);
    };
    for (const std::uint32_t step : Steps)
        if (fits(step))
            return step;
    // Longer than any listed: whole hours, as many as the gap needs.
    const double hours = std::ceil(wholeGap * msPerPixel / Hour);
    // The count is capped so that count × Hour still fits in 32 bits: UINT32_MAX / Hour is 1193
    // hours.
    return static_cast<std::uint32_t>(std::min(hours, double { UINT32_MAX / Hour }) * Hour);
}

std::string RulerLabel(std::uint32_t ms, std::uint32_t stepMs)
{
    char text[32];
    const std::uint32_t minutes = ms / Minute;
    // Minutes are not wrapped into hours: 3,725,250 ms at a 250 ms step reads "62:05.250".
    const std::uint32_t seconds = ms / Second % 60;
    if (ShowsMilliseconds(stepMs))
        std::snprintf(text, sizeof text, "%u:%02u.%03u", minutes, seconds, ms % Second);
    else
        std::snprintf(text, sizeof text, "%u:%02u", minutes, seconds);
    return text;
}
