#include "joiner/file_seconds.h"

#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/stream_guard.h"
#include "joiner/joinner.h"

#include <algorithm>

namespace ze = zv::engine;

double FileSeconds(const std::string& path)
{
    StreamGuard stream;
    try {
        stream.reset(OpenAudioStream(path, ze::StreamDecode, true));
    } catch (const AppError& error) {
        // Which of the files failed is what the user needs to know.
        throw AppError(FileOpenFailedText(path, error.what()), error.engineCode());
    }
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
