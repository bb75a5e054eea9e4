/*
 * Checks the ringtone length rules: how long a cut lasts once its tempo change applies, whether
 * that passes forty seconds, where an end point that keeps exactly forty seconds lies, and how the
 * told length is written in tenths.
 */
#include "cutter/ringtone_limit.h"

#include <gtest/gtest.h>

namespace {

TEST(RingtoneLimit, TheCutsLengthCountsAfterItsTempoAndTheLimitEndKeepsFortySeconds)
{
    struct Case {
        std::uint32_t start;
        std::uint32_t end;
        float tempo;
        bool tooLong;
        std::uint32_t limitEnd;
    };
    // Tempo is a percent change of speed: 45 s at +20 % lasts 45 / 1.2 = 37.5 s. At -30 % the 29 s
    // from 1000 to 30000 last 29 / 0.7 ≈ 41.4 s, too long, and forty seconds at 0.7 take 28 s of
    // source, so the limit end is 1000 + 28000 = 29000.
    const Case cases[] = {
        { 0, 40000, 0, false, 40000 },
        { 0, 40001, 0, true, 40000 },
        { 0, 45000, 20, false, 48000 }, // 37.5 s
        { 5000, 53000, 20, false, 53000 }, // exactly 40 s
        { 5000, 53001, 20, true, 53000 },
        { 1000, 30000, -30, true, 29000 }, // 41.4 s
        { 0, 28000, -30, false, 28000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.start) + ".." + std::to_string(c.end) + " at " + std::to_string(c.tempo));
        EXPECT_EQ(RingtoneTooLong({ c.start, c.end }, c.tempo), c.tooLong);
        EXPECT_EQ(RingtoneLimitEndMs(c.start, c.tempo), c.limitEnd);
    }
    EXPECT_DOUBLE_EQ(CutResultMs({ 0, 45000 }, 20), 37500);
    EXPECT_DOUBLE_EQ(CutResultMs({ 2000, 42000 }, 0), 40000);
}

// The question's length is rounded up: a cut just over the limit must not
// read as the limit it exceeds.
TEST(RingtoneLimit, TheToldLengthRoundsUpToATenth)
{
    struct Case {
        TCutPoints points;
        float tempo;
        const char* text;
    };
    // At +20 % the 50001 ms from 5000 to 55001 last 41667.5 ms; rounding up gives 41.7.
    const Case cases[] = {
        { { 0, 40000 }, 0, "40.0" }, { { 0, 40001 }, 0, "40.1" },
        { { 5000, 55001 }, 20, "41.7" }, // 41.6675 s
        { { 1000, 30000 }, -30, "41.5" }, // 41.43 s
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutResultSecondsText(c.points, c.tempo), c.text)
            << c.points.StartMs << ".." << c.points.EndMs;
}

} // namespace
