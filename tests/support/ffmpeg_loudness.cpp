/*
 * Measures loudness with ffmpeg's ebur128 filter, with true peak turned on. When a start or end
 * time is given, an atrim filter is placed before it. The audio is decoded to the null muxer. The
 * integrated loudness and the peak are then parsed from the last summary that ffmpeg prints on
 * standard error.
 */
#include "support/ffmpeg_loudness.h"

#include "support/command.h"

#include <regex>
#include <stdexcept>

namespace zvtest {

FfmpegLoudness measureWithFfmpeg(
    const std::string& path, std::optional<double> fromSeconds, std::optional<double> toSeconds)
{
    std::string filter = "ebur128=peak=true";
    if (fromSeconds || toSeconds) {
        std::string trim = "atrim=";
        if (fromSeconds)
            trim += "start=" + std::to_string(*fromSeconds) + (toSeconds ? ":" : "");
        if (toSeconds)
            trim += "end=" + std::to_string(*toSeconds);
        filter = trim + "," + filter;
    }
    const CommandResult run
        = runCommand({ "ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af", filter, "-f", "null", "-" });
    if (run.exitCode != 0)
        throw std::runtime_error("ffmpeg ebur128 failed: " + run.err);
    // The summary comes last: "I: -23.0 LUFS" and "Peak: -1.2 dBFS".
    const std::size_t summary = run.err.rfind("Summary:");
    if (summary == std::string::npos)
        throw std::runtime_error("no ebur128 summary: " + run.err);
    const std::string tail = run.err.substr(summary);
    std::smatch integrated;
    std::smatch peak;
    if (!std::regex_search(tail, integrated, std::regex(R"(I:\s+(-?[0-9.]+|-inf) LUFS)"))
        || !std::regex_search(tail, peak, std::regex(R"(Peak:\s+(-?[0-9.]+|-inf) dBFS)")))
        throw std::runtime_error("unreadable ebur128 summary: " + tail);
    // Silence can print "-inf", which std::stod reads as negative infinity.
    return { std::stod(integrated[1]), std::stod(peak[1]) };
}

} // namespace zvtest
