#include "cutter/cut_points.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

static void PrintTo(const TCutPoints& points, std::ostream* out)
{
    *out << points.StartMs << ".." << points.EndMs;
}

namespace {

using TPoint = TCutPoints::TPoint;

constexpr std::uint32_t Top = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t Length = 180000;

std::string Name(TPoint point)
{
    return point == TPoint::Start ? "start" : "end";
}

TEST(CutPoints, OnlyAStartBeforeAnEndWithinTheSourceCanBeCut)
{
    constexpr auto Order = TCutPointsFault::StartNotBeforeEnd;
    constexpr auto Beyond = TCutPointsFault::EndBeyondSource;
    struct Case {
        TCutPoints points;
        std::optional<TCutPointsFault> fault; // whatever the source's length
        std::optional<TCutPointsFault> faultIn; // in a source of Length
    };
    const Case cases[] = {
        { { 0, 1 }, std::nullopt, std::nullopt }, { { 10000, 10000 }, Order, Order }, // equal points
        { { 10001, 10000 }, Order, Order }, { { 0, 0 }, Order, Order },
        { { 0, Length }, std::nullopt, std::nullopt }, // the end at the source's end
        { { 0, Length + 1 }, std::nullopt, Beyond },
        { { Length + 1, Length + 2 }, std::nullopt, Beyond }, // both beyond
        { { Length + 2, Length + 1 }, Order, Beyond }, // beyond is told first
        { { Length + 1, Length }, Order, Order }, // a start beyond alone is out of order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points.StartMs) + ".." + std::to_string(c.points.EndMs));
        EXPECT_EQ(c.points.Fault(), c.fault);
        EXPECT_EQ(c.points.FaultIn(Length), c.faultIn);
    }
}

// A decode found the source ending early: no point may stay in sound that
// does not exist, and the points stay in order.
TEST(CutPoints, PointsFollowASourceEndingEarly)
{
    struct Case {
        TCutPoints points;
        std::uint32_t endMs;
        TCutPoints followed;
    };
    const Case cases[] = {
        { { 10000, 150000 }, 120000, { 10000, 120000 } },
        { { 10000, 100000 }, 120000, { 10000, 100000 } }, // both before the end
        { { 10000, 120000 }, 120000, { 10000, 120000 } }, // the end at it
        { { 130000, 150000 }, 120000, { 0, 120000 } }, // the start beyond it
        { { 120000, 150000 }, 120000, { 0, 120000 } }, // the start at it
        { { 50000, 20000 }, 120000, { 0, 20000 } }, // out of order
        { { 0, 150000 }, 0, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points.StartMs) + ".." + std::to_string(c.points.EndMs) + " ending at "
            + std::to_string(c.endMs));
        EXPECT_EQ(c.points.EndingAt(c.endMs), c.followed);
    }
}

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
    // Each point steps alone: the other stays where it is.
    const TCutPoints others { 5000, 9000 };
    for (const Case& c : cases) {
        for (const TPoint point : { TPoint::Start, TPoint::End }) {
            SCOPED_TRACE(Name(point) + " " + std::to_string(c.ms) + (c.up ? " up" : " down") + " in "
                + std::to_string(c.length));
            EXPECT_EQ(others.With(point, c.ms).Stepped(point, c.up, c.length), others.With(point, c.stepped));
        }
    }
}

TEST(CutPoints, ACommittedPointIsClampedToTheSourceThenRefusedOutOfOrder)
{
    struct Case {
        std::uint32_t ms;
        TPoint point;
        std::uint32_t other;
        std::optional<std::uint32_t> committed; // none: refused
    };
    const Case cases[] = {
        { 200000, TPoint::End, 10000, 180000 }, // an end beyond the source
        { 180000, TPoint::End, 10000, 180000 },
        { 6039999, TPoint::End, 0, 180000 }, // "99:99.999"
        { 20000, TPoint::End, 20000, std::nullopt }, // end at the start
        { 19999, TPoint::End, 20000, std::nullopt }, // end before the start
        { 25000, TPoint::Start, 20000, std::nullopt }, // start after the end
        { 20000, TPoint::Start, 20000, std::nullopt }, // start at the end
        { 200000, TPoint::Start, 180000, std::nullopt }, // clamped, then at the end
        { 19999, TPoint::Start, 20000, 19999 },
        { 0, TPoint::Start, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.point) + " " + std::to_string(c.ms) + " against " + std::to_string(c.other));
        const TPoint other = c.point == TPoint::Start ? TPoint::End : TPoint::Start;
        const TCutPoints committed = TCutPoints {}.With(other, c.other).Committed(c.point, c.ms, Length);
        EXPECT_EQ(committed.At(other), c.other);
        if (c.committed) {
            EXPECT_EQ(committed.At(c.point), *c.committed);
            EXPECT_EQ(committed.Fault(), std::nullopt);
        } else {
            EXPECT_EQ(committed.Fault(), TCutPointsFault::StartNotBeforeEnd);
        }
    }
}

TEST(CutPoints, ADraggedPointStaysInTheSourceAndOnItsSideOfTheOther)
{
    struct Case {
        std::uint32_t ms;
        TPoint point;
        std::uint32_t other;
        std::uint32_t dragged;
    };
    const Case cases[] = {
        { 5000, TPoint::Start, 9000, 5000 },
        { 9500, TPoint::Start, 9000, 8999 }, // a start stops short of the end
        { 5000, TPoint::End, 4000, 5000 }, { 3000, TPoint::End, 4000, 4001 }, // an end just after the start
        { 200000, TPoint::End, 4000, 180000 }, { 200000, TPoint::Start, 190000, 180000 }, // within the source
        { 100, TPoint::Start, 0, 100 }, // an end at 0 holds nothing back
        { 180000, TPoint::End, 180000, 180000 }, // nor a start at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.point) + " " + std::to_string(c.ms) + ", other " + std::to_string(c.other));
        const TPoint other = c.point == TPoint::Start ? TPoint::End : TPoint::Start;
        const TCutPoints points = TCutPoints {}.With(other, c.other);
        EXPECT_EQ(points.Dragged(c.point, c.ms, Length), points.With(c.point, c.dragged));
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
