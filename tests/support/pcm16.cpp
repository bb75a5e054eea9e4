/*
 * Decodes a file to interleaved signed 16-bit samples, either from the raw s16le bytes ffmpeg
 * writes to stdout or from the engine's float decode scaled back.
 */
#include "support/pcm16.h"

#include "support/command.h"
#include "support/signal.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace zvtest {

std::vector<std::int16_t> pcm16WithFfmpeg(const std::string& path)
{
    const CommandResult r = runCommand(
        { "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-f", "s16le", "-" });
    if (r.exitCode != 0)
        throw std::runtime_error("ffmpeg cannot decode " + path + ": " + r.err);
    // Two bytes make one sample; an odd trailing byte is left out.
    std::vector<std::int16_t> samples(r.out.size() / 2);
    std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
    return samples;
}

std::vector<std::int16_t> pcm16WithEngine(const std::string& path)
{
    const Signal s = decodeWithEngine(path);
    std::vector<std::int16_t> samples;
    samples.reserve(s.samples.size());
    for (const float v : s.samples)
        samples.push_back(static_cast<std::int16_t>(std::lround(v * 32768.0f)));
    return samples;
}

} // namespace zvtest
