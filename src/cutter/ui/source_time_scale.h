#pragma once
// Where a time of the source lies on trackBarSource, and back. The bar counts
// half seconds (value v stands for v x 500 ms) and maps values to pixels of
// its slot by the track bar's rules; the waveform above it draws on the same
// scale, so a time shows in the same column on both.

#include <cstdint>

// The nearest value, halves to even.
int MsToSliderValue(std::uint32_t ms);
std::uint32_t SliderValueToMs(int value);
// The slot pixel a slider showing ms stands at.
int MsToSlotPixel(std::uint32_t ms, int min, int max, int slotWidth);
// The time at the left edge of slot column x: the scale that MsToSlotPixel
// rounds to values and truncates to pixels, unrounded.
double SlotColumnToMs(double x, int min, int max, int slotWidth);
