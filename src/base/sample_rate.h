#pragma once
// The one sample rate of the program's own sound: the output device runs at
// it, the joiner mixes at it and ringtones are encoded at it.

inline constexpr int SampleRate = 44100;
