/*
 * Table-driven test of NearestZeroCrossing, which looks for a sign change in 16-bit samples
 * nearest a centre index within a reach and returns its index, or nullopt when there is none. Each
 * case names the rule it checks: tie-breaking, runs of zeros, samples with no crossing, a reach
 * just too short, and a centre outside the samples.
 */
#include "cutter/zero_crossing.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(ZeroCrossing, TheNearestCrossingWithinReach)
{
    struct Case {
        std::vector<std::int16_t> samples;
        std::size_t centre, reach;
        std::optional<std::size_t> crossing;
        const char* what;
    };
    // For example, in { 5, 3, -2, -6 } the sign changes between 3 and -2, and -2 is nearer zero,
    // so the crossing is index 2.
    const Case cases[] = {
        { { 5, 3, -2, -6 }, 0, 10, 2, "of the two neighbours, the one nearer zero" },
        { { 5, 2, -3, -6 }, 3, 10, 1, "also when it is the earlier" },
        { { 4, -4 }, 0, 10, 1, "on a tie the later" },
        { { 7, 0, -7 }, 0, 10, 1, "a zero between signs" },
        { { -3, 0, 0, 0, 5 }, 4, 10, 1, "a run of zeros crosses where it starts" },
        { { 0, 0, 0, 0 }, 2, 10, std::nullopt, "silence does not cross" },
        { { 9, 8, 7, 6 }, 1, 10, std::nullopt, "nor one side of zero only" },
        { { -1, 5, 5, 5, 5, 5, 5, -1 }, 3, 10, 0, "the nearer of two: before" },
        { { -1, 5, 5, 5, 5, 5, 5, -1 }, 5, 10, 7, "the nearer of two: after" },
        { { 5, -1, 5, 5, 5, -1, 5 }, 3, 10, 1, "as near both ways: the earlier" },
        { { -1, 5, 5, 5, 5, 5, 5, 5 }, 5, 4, std::nullopt, "beyond reach" },
        { { -1, 5, 5, 5, 5, 5, 5, 5 }, 5, 5, 0, "just within reach" },
        { { 5 }, 0, 10, std::nullopt, "one sample" },
        { { 5, -5 }, 2, 10, std::nullopt, "the centre outside the samples" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestZeroCrossing(c.samples, c.centre, c.reach), c.crossing) << c.what;
}

} // namespace
