#pragma once
// The waveform's time ruler: which step its labels stand at and how a label
// reads. The steps are the round ones of a clock, 1, 2, 5, 10, 20, 50, 100,
// 200, 500 ms, 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 20, 30 min, then whole
// hours; the finest is chosen whose labels do not run into each other.

#include <cstdint>
#include <string>

// The finest step at least as many pixels apart as its label needs at
// msPerPixel: wholeGap pixels for a step of whole seconds, fractionGap for
// one that shows milliseconds (their labels are longer).
std::uint32_t RulerStepMs(double msPerPixel, int wholeGap, int fractionGap);
// The label at ms for a ruler at stepMs: "1:05" for steps of whole seconds,
// "1:05.250" for finer ones; minutes are not limited to two digits.
std::string RulerLabel(std::uint32_t ms, std::uint32_t stepMs);
