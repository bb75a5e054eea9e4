/*
 * Converts source times to trackBarSource's half-second values and slot pixels, and slot columns
 * back to times.
 */
#include "cutter/ui/source_time_scale.h"

#include "controls/track_bar_rules.h"

#include <cmath>

int MsToSliderValue(std::uint32_t ms)
{
    return static_cast<int>(std::nearbyint(ms / 1000.0 * 2));
}

std::uint32_t SliderValueToMs(int value)
{
    return static_cast<std::uint32_t>(std::nearbyint(value / 2.0 * 1000));
}

int MsToSlotPixel(std::uint32_t ms, int min, int max, int slotWidth)
{
    return track_bar::ValueToPixel(MsToSliderValue(ms), min, max, slotWidth);
}

double SlotColumnToMs(double x, int min, int max, int slotWidth)
{
    if (slotWidth <= 1 || max <= min)
        return 0;
    // Example: with max − min 10 and a 101-pixel slot, column 1 is 1 × 10 × 500 / 100 = 50 ms.
    return x * (max - min) * 500.0 / (slotWidth - 1);
}
