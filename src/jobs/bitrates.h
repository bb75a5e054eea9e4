#pragma once
// The bit rates, in kbit/s, a cut or a join is written at: the window's
// lists offer them and zelvora-cli's --bitrate takes them.

#include <algorithm>
#include <array>

inline constexpr std::array Bitrates { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
inline constexpr int DefaultBitrate = 128;
// In place of a bit rate, for a cut: the source's own coded frames, copied
// without re-encoding.
inline constexpr int SourceQuality = 0;

// Exactly one of Bitrates: 128.5 is not.
constexpr bool IsOfferedBitrate(double kbps)
{
    return std::find(Bitrates.begin(), Bitrates.end(), kbps) != Bitrates.end();
}
