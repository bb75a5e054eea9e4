#pragma once
// What is asked of the join engine: the joiner page fills one in, and so does
// zelvora-cli's join.

#include <optional>
#include <string>
#include <vector>

// The joiner page's starting timing, which the CLI's join takes as its
// defaults: each file fades over half a second and overlaps the next by as
// much, a half-second cross-fade.
inline constexpr double DefaultJoinFade = 0.5;
inline constexpr double DefaultJoinGap = -0.5;
// The loudness the joiner page brings every file to when asked: that of the
// cutter's default normalisation.
inline constexpr float JoinLoudnessLufs = -14.0f;

struct TJoinTask {
    std::vector<std::string> Files; // full paths, in join order
    double FadeIn = DefaultJoinFade; // seconds of fade-in of every file but the first
    double FadeOut = DefaultJoinFade; // seconds of fade-out of every file but the last
    // Seconds from the end of one file to the start of the next: above 0 a
    // pause, 0 back to back, below 0 an overlap of the absolute value.
    double Gap = DefaultJoinGap;
    // Every file brought to this integrated loudness (LUFS), a limiter
    // keeping the raised ones from clipping; none: each as it is.
    std::optional<float> LoudnessLufs;
};
