/*
 * Reads a source's length in milliseconds, its rate, its channel count and its format through the
 * engine. It either opens the file as a decode stream itself or works on a stream the caller
 * already holds. Both ways round the length to whole milliseconds and cap it at the 32-bit
 * maximum. ReadMp3LengthMs instead asks the engine's MP3 time line for a sample count and a rate.
 */
#include "source_facts.h"

#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/stream_guard.h"
#include "base/translation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ze = zv::engine;

TSourceFacts ReadSourceFacts(const std::string& path)
{
    // An MP3 is indexed while FFmpeg loads.
    ze::loadDecodersInBackground();
    const StreamGuard stream(OpenAudioStream(path, ze::StreamDecode, true));
    return ReadSourceFacts(stream.get());
}

std::optional<std::uint32_t> ReadMp3LengthMs(const std::string& path)
{
    int rate = 0;
    std::int64_t length = 0;
    if (!ze::mp3TimeLine(path, rate, length))
        return std::nullopt;
    // The sample count divided by the rate gives seconds: 441000 samples at 44100 Hz give 10000
    // ms.
    const double ms = std::nearbyint(static_cast<double>(length) / rate * 1000.0);
    return static_cast<std::uint32_t>(std::min(ms, double { std::numeric_limits<std::uint32_t>::max() }));
}

TSourceFacts ReadSourceFacts(ze::Handle stream)
{
    ze::ChannelInfo info;
    const std::uint64_t length = ze::channelGetLength(stream);
    // NoPosition becomes -1, so the known test below fails without asking for the info.
    const double seconds = length == ze::NoPosition ? -1.0 : ze::channelBytes2Seconds(stream, length);
    const bool known = seconds >= 0 && ze::channelGetInfo(stream, info);
    // Read straight after the engine calls, so the code belongs to whichever call failed.
    const int code = ze::lastError();
    if (!known)
        throw AppError(Tr("无法读取源文件的长度(%s)", std::to_string(code)), code);

    TSourceFacts facts;
    const double ms = std::nearbyint(seconds * 1000.0);
    // Caps the length instead of letting it wrap: anything past 4294967295 ms (about 49.7 days)
    // saturates.
    facts.LengthMs
        = static_cast<std::uint32_t>(std::min(ms, double { std::numeric_limits<std::uint32_t>::max() }));
    facts.Rate = info.rate;
    facts.Channels = info.channels;
    facts.Format = info.format;
    return facts;
}
