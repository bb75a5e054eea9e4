#pragma once
// An independent loudness meter: ffmpeg's ebur128 filter with true peak, on
// a whole file or the part [from, to) seconds of it.

#include <optional>
#include <string>

namespace zvtest {

struct FfmpegLoudness {
    double lufs = 0; // integrated
    double truePeakDb = 0;
};

// Throws std::runtime_error when ffmpeg fails or prints no summary.
FfmpegLoudness measureWithFfmpeg(
    const std::string& path, std::optional<double> fromSeconds = {}, std::optional<double> toSeconds = {});

} // namespace zvtest
