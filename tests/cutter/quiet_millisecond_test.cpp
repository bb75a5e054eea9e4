#include "cutter/quiet_millisecond.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// At 2000 frames a second each millisecond starts on an even frame; the odd
// frames lie between milliseconds, where a zero crossing there is no choice.
constexpr int Rate = 2000;

// Around ms 20 a crest (900) whose neighbours cross zero on both sides, both
// crossings rounding to it; ms 23 is quiet, ms 17 quieter still but further.
std::vector<std::int16_t> CrestBetweenCrossings()
{
    std::vector<std::int16_t> samples(80, 500);
    for (int frame = 0; frame < 80; frame += 2)
        samples[frame] = static_cast<std::int16_t>(frame % 4 == 0 ? 600 : -600);
    samples[39] = -5; // crosses just before ms 20 ...
    samples[40] = 900; // ... the crest of ms 20 ...
    samples[41] = -5; // ... and crosses just after it
    samples[46] = 40; // ms 23
    samples[34] = -40; // ms 17, as quiet as ms 23
    samples[70] = 10; // ms 35, out of reach of ms 20
    return samples;
}

TEST(QuietMillisecond, TheMillisecondWhoseSampleIsNearestZeroWithinReach)
{
    const std::vector<std::int16_t> crest = CrestBetweenCrossings();
    struct Case {
        const char* what;
        std::int64_t firstFrame;
        std::int64_t centreFrame;
        std::uint32_t centreMs, lastMs;
        std::optional<std::uint32_t> chosen;
    };
    const Case cases[] = {
        { "not the crest between crossings: the quiet ms, nearer than the as quiet one", 0, 41, 20, 1000,
            23 },
        { "of two as quiet, the nearer to the drop", 0, 36, 18, 1000, 17 },
        { "of two as quiet at the same distance, the earlier", 0, 40, 20, 1000, 17 },
        { "reach is 10 ms", 0, 50, 25, 1000, 35 },
        { "nothing past the last ms", 0, 50, 25, 34, 23 },
        { "samples that start later", 20, 41, 20, 1000, 23 },
        { "no sample in reach", 0, 400, 200, 1000, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuietestMillisecond(std::span(crest).subspan(static_cast<std::size_t>(c.firstFrame)),
                      c.firstFrame, Rate, c.centreFrame, c.centreMs, c.lastMs),
            c.chosen)
            << c.what;
}

TEST(QuietMillisecond, TheFrameOfAMillisecondRoundsDown)
{
    EXPECT_EQ(MillisecondFrame(1, 44100), 44);
    EXPECT_EQ(MillisecondFrame(4'294'967'295u, 44100), 189'408'057'709);
}

} // namespace
