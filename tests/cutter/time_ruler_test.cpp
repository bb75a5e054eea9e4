#include "cutter/time_ruler.h"

#include <gtest/gtest.h>

namespace {

// Labels of whole seconds need 40 pixels, those with milliseconds 64.
constexpr int WholeGap = 40;
constexpr int FractionGap = 64;

TEST(TimeRuler, TheFinestRoundStepWhoseLabelsStandApart)
{
    struct Case {
        double msPerPixel;
        std::uint32_t step;
    };
    const Case cases[] = {
        { 0.0125, 1 }, // one sample a pixel at 80 kHz
        { 1.0 / 44.1, 2 }, // one at 44.1 kHz: 1 ms is 44 pixels, short of 64
        { 1.0 / 64, 1 }, // exactly the gap
        { 0.5, 50 },
        { 1.5, 100 },
        { 7.8, 500 },
        { 7.9, 1000 }, // 500 ms falls short of 64 pixels, a whole second needs only 40
        { 7.8125, 500 }, // 500 ms is exactly 64 pixels
        { 25, 1000 },
        { 26, 2000 },
        { 300, 15000 },
        { 400, 30000 },
        { 1000, 60000 }, // a 6-minute file fitted to 360 pixels
        { 10000, 600000 }, // an hour fitted to 360 pixels
        { 20000, 1200000 },
        { 50000, 1800000 * 2 }, // 30 minutes are 36 pixels: whole hours from there on
        { 200000, 3600000 * 3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RulerStepMs(c.msPerPixel, WholeGap, FractionGap), c.step) << c.msPerPixel << " ms a pixel";
}

TEST(TimeRuler, LabelsShowMillisecondsOnlyForStepsThatNeedThem)
{
    struct Case {
        std::uint32_t ms, step;
        const char* label;
    };
    const Case cases[] = {
        { 0, 1000, "0:00" }, { 65000, 5000, "1:05" }, { 65250, 50, "1:05.250" }, { 65000, 500, "1:05.000" },
        { 59999, 1, "0:59.999" }, { 6000000, 600000, "100:00" }, // beyond 99 minutes
    };
    for (const Case& c : cases)
        EXPECT_EQ(RulerLabel(c.ms, c.step), c.label) << c.ms << " at a step of " << c.step;
}

} // namespace
