#pragma once
// A file decoded to interleaved 16-bit samples, for comparing outputs sample
// for sample: by the ffmpeg program (an independent decoder) or by our engine.

#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

// Throws std::runtime_error when ffmpeg cannot decode path.
std::vector<std::int16_t> pcm16WithFfmpeg(const std::string& path);
std::vector<std::int16_t> pcm16WithEngine(const std::string& path);

} // namespace zvtest
