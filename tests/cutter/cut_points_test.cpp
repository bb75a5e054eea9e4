#include "cutter/cut_points.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr std::uint32_t Top = std::numeric_limits<std::uint32_t>::max();

TEST(CutPoints, ASpinClickStepsThreeTenthsWithinZeroAndTheLength)
{
    struct Case {
        std::uint32_t ms;
        bool up;
        std::uint32_t length;
        std::uint32_t stepped;
    };
    const Case cases[] = {
        { 1000, false, 180000, 700 }, { 300, false, 180000, 0 }, { 200, false, 180000, 0 }, // no wrap below 0
        { 1000, true, 180000, 1300 }, { 179700, true, 180000, 180000 },
        { 179800, true, 180000, 180000 }, // the length exactly, not beyond
        { 190000, true, 180000, 180000 }, // a point typed beyond the length comes back
        { 190000, false, 180000, 189700 }, // down does not look at the length
        { Top - 100, true, Top, Top }, // no wrap at the top of the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + (c.up ? " up" : " down") + " in " + std::to_string(c.length));
        EXPECT_EQ(StepPointMs(c.ms, c.up, c.length), c.stepped);
    }
}

TEST(CutPoints, ACommittedPointIsClampedToTheSourceThenRefusedOutOfOrder)
{
    struct Case {
        std::uint32_t ms;
        bool start;
        std::uint32_t other;
        std::optional<std::uint32_t> committed;
    };
    const Case cases[] = {
        { 200000, false, 10000, 180000 }, // an end beyond the source
        { 180000, false, 10000, 180000 },
        { 6039999, false, 0, 180000 }, // "99:99.999"
        { 20000, false, 20000, std::nullopt }, // end at the start
        { 19999, false, 20000, std::nullopt }, // end before the start
        { 25000, true, 20000, std::nullopt }, // start after the end
        { 20000, true, 20000, std::nullopt }, // start at the end
        { 200000, true, 180000, std::nullopt }, // clamped, then at the end
        { 19999, true, 20000, 19999 },
        { 0, true, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.ms) + (c.start ? " start" : " end") + " against " + std::to_string(c.other));
        EXPECT_EQ(CommitPointMs(c.ms, c.start, c.other, 180000), c.committed);
    }
}

TEST(CutPoints, OnlyStartBeforeEndIsInOrder)
{
    EXPECT_TRUE(PointsInOrder(0, 1));
    EXPECT_FALSE(PointsInOrder(10000, 10000));
    EXPECT_FALSE(PointsInOrder(10001, 10000));
}

TEST(CutPoints, ADraggedPointStaysInTheSourceAndOnItsSideOfTheOther)
{
    struct Case {
        std::uint32_t ms;
        bool start;
        std::uint32_t other;
        std::uint32_t dragged;
    };
    const Case cases[] = {
        { 5000, true, 9000, 5000 }, { 9500, true, 9000, 8999 }, // a start stops short of the end
        { 5000, false, 4000, 5000 }, { 3000, false, 4000, 4001 }, // an end just after the start
        { 200000, false, 4000, 180000 }, { 200000, true, 190000, 180000 }, // within the source
        { 100, true, 0, 100 }, // an end at 0 holds nothing back
        { 180000, false, 180000, 180000 }, // nor a start at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.ms) + (c.start ? " start" : " end") + ", other " + std::to_string(c.other));
        EXPECT_EQ(DragPointMs(c.ms, c.start, c.other, 180000), c.dragged);
    }
}

TEST(CutPoints, ThePointTextsGrowAMinuteDigitFromOneHundredMinutes)
{
    struct Case {
        std::uint32_t longest;
        int digits;
    };
    const Case cases[] = {
        { 0, 2 },
        { 5999999, 2 }, // 99:59.999
        { 6000000, 3 }, // 100:00.000
        { 59999999, 3 },
        { 60000000, 4 },
        { Top, 5 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointMinuteDigits(c.longest), c.digits) << c.longest;
}

} // namespace
