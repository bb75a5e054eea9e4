/*
 * Writes, by way of ffmpeg, audio files whose container misstates their length or gives none, for
 * decoding tests.
 */
#include "support/short_files.h"

#include "support/command.h"
#include "support/file_checks.h"

#include <stdexcept>

namespace zvtest {

void makeCutOffM4a(const std::string& wav, const std::string& m4a, double keepFraction)
{
    const std::string whole = m4a + ".whole.m4a";
    makeWithFfmpeg(wav, { "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart" }, whole);
    const std::string bytes = readBytes(whole);
    // The whole encoding stays in a side file. With keepFraction 0.5 and 10000 bytes, the first
    // 5000 are kept; the count is truncated, not rounded.
    writeBytes(
        m4a, bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * keepFraction)));
}

void makeUnknownLengthFlac(const std::string& wav, const std::string& flac)
{
    // Output to pipe:1 cannot be sought back into, so the header is written once, without the
    // length.
    const auto r = runCommand({ "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", wav, "-c:a",
        "flac", "-f", "flac", "pipe:1" });
    if (r.exitCode != 0)
        throw std::runtime_error("ffmpeg failed: " + r.err);
    writeBytes(flac, r.out);
}

} // namespace zvtest
