// Audio files of any bytes, opened as the program opens them.

#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/engine_session.h"
#include "engine/engine.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/scratch_folder.h"

#include <vector>

namespace engine = zv::engine;

namespace {

// What the cutter reads before the user has moved a point.
constexpr double DecodeSeconds = 3.0;

// The engine zelvora-cli decodes with, for the life of the process.
void StartEngine()
{
    static const TEngineSession session(engine::NoSoundDevice);
    FuzzCheck(session.Opened(), "the engine starts on the no-sound device");
}

// Reads up to limit bytes; false when the stream failed or ended first.
bool Read(engine::Handle stream, std::uint64_t limit)
{
    std::vector<std::int16_t> buffer(16384);
    std::uint64_t total = 0;
    while (total < limit) {
        const std::int64_t got = engine::channelGetData(stream, buffer.data(), buffer.size() * 2);
        if (got < 0)
            return false;
        FuzzCheck(got > 0, "a decode channel delivers data until it ends or fails");
        total += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The first seconds, then a jump into the middle, as the cutter's preview
// does when a point is set there.
void DecodeStart(engine::Handle stream)
{
    engine::ChannelInfo info;
    FuzzCheck(engine::channelGetInfo(stream, info), "an open stream tells its format");
    FuzzCheck(info.rate > 0 && info.channels > 0 && info.channels <= 2,
        "an open stream has a rate and one or two channels");
    Read(stream, engine::channelSeconds2Bytes(stream, DecodeSeconds));
    const std::uint64_t length = engine::channelGetLength(stream);
    const auto frameBytes = static_cast<std::uint64_t>(info.channels) * 2;
    if (length != engine::NoPosition && length > 0
        && engine::channelSetPosition(stream, length / 2 / frameBytes * frameBytes))
        Read(stream, engine::channelSeconds2Bytes(stream, 0.5));
    FuzzCheck(engine::streamFree(stream), "an open stream frees");
}

void OpenAndDecode(const std::string& path, bool prescan)
{
    engine::Handle stream = 0;
    try {
        stream = OpenAudioStream(path, engine::StreamDecode, prescan);
    } catch (const AppError&) {
        return;
    }
    DecodeStart(stream);
}

} // namespace

int FuzzAudioFile(const std::uint8_t* data, std::size_t size)
{
    StartEngine();
    {
        const TScratchFile file("input", data, size);
        OpenAndDecode(file.Path(), true);
        OpenAndDecode(file.Path(), false);
    }
    const TScratchFile wma("input.wma", data, size);
    OpenAndDecode(wma.Path(), true);
    return 0;
}

ZV_FUZZ_ENTRY(FuzzAudioFile)
