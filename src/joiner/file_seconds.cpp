/*
 * Measures lengths by opening each file as a decode stream and converting its byte length to
 * seconds; the guard closes each stream on return or throw.
 */
#include "joiner/file_seconds.h"

#include "base/audio_stream.h"
#include "base/stream_guard.h"

#include <algorithm>

namespace ze = zv::engine;

double FileSeconds(const std::string& path)
{
    const StreamGuard stream(OpenAudioStream(path, ze::StreamDecode, true));
    const std::uint64_t bytes = ze::channelGetLength(stream.get());
    if (bytes == ze::NoPosition)
        return 0;
    return std::max(0.0, ze::channelBytes2Seconds(stream.get(), bytes));
}

double FilesSeconds(const std::vector<std::string>& files)
{
    double total = 0;
    for (const std::string& file : files)
        total += FileSeconds(file);
    return total;
}
