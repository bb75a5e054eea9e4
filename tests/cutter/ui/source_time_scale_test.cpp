#include "cutter/ui/source_time_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(SourceTimeScale, ATimeStandsAtTheTrackBarsPixelOfItsNearestHalfSecond)
{
    struct Case {
        std::uint32_t ms;
        int min, max, slotWidth, pixel;
    };
    const Case cases[] = {
        { 0, 1, 360, 360, 0 }, // value 0 lies below min: pixel 0
        { 500, 1, 360, 360, 0 }, // value min is pixel 0
        { 90000, 1, 360, 360, 180 }, // a 3-minute source on the page's 360 pixels
        { 90249, 1, 360, 360, 180 }, { 90250, 1, 360, 360, 180 }, // 180.5 rounds to even
        { 90750, 1, 360, 360, 182 }, // 181.5 rounds to even
        { 180000, 1, 360, 360, 360 }, // max gives SW
        { 90000, 1, 360, 560, 280 }, // the same source on a wider slot
        { 1800000, 1, 7200, 1500, 749 }, // an hour: 12 s a pixel
        { 61250, 1, 122, 360, 360 }, // 122.5 half-seconds round to 122, the max
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsToSlotPixel(c.ms, c.min, c.max, c.slotWidth), c.pixel)
            << c.ms << " ms in [" << c.min << ", " << c.max << "] over " << c.slotWidth;
    }
    EXPECT_EQ(MsToSliderValue(1250), 2);
    EXPECT_EQ(MsToSliderValue(1750), 4);
    EXPECT_EQ(SliderValueToMs(7), 3500u);
}

// The waveform draws a time in the column where the slider for it stands.
TEST(SourceTimeScale, TheColumnDrawingATimeIsTheOneItsSliderStandsIn)
{
    struct Scale {
        int max, slotWidth;
    };
    for (const Scale s : { Scale { 360, 360 }, Scale { 360, 560 }, Scale { 122, 360 }, Scale { 7200, 1500 },
             Scale { 7200, 361 } }) {
        for (int value = 2; value < s.max; ++value) {
            const std::uint32_t ms = SliderValueToMs(value);
            const int pixel = MsToSlotPixel(ms, 1, s.max, s.slotWidth);
            ASSERT_LE(SlotColumnToMs(pixel, 1, s.max, s.slotWidth), ms) << ms << " ms over " << s.slotWidth;
            ASSERT_GT(SlotColumnToMs(pixel + 1, 1, s.max, s.slotWidth), ms)
                << ms << " ms over " << s.slotWidth;
        }
    }
    EXPECT_EQ(SlotColumnToMs(0, 1, 360, 360), 0.0);
    EXPECT_EQ(SlotColumnToMs(10, 1, 1, 360), 0.0) << "a source without length has no scale";
}

} // namespace
