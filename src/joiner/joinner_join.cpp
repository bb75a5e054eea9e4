#include "joiner/joinner_join.h"

#include "base/app_error.h"
#include "base/encoder_command.h"
#include "base/engine_failure.h"
#include "base/file_names.h"
#include "base/translation.h"
#include "jobs/encoder_guard.h"
#include "jobs/encoder_result.h"
#include "jobs/partial_output.h"

#include <array>
#include <filesystem>

namespace ze = zv::engine;

namespace {

// The mixer hands out whole frames: 2560 of them, about 58 ms of mix.
constexpr std::uint32_t BlockBytes = 10240;
// Asking whether the encoder still runs costs a system call: about once a
// second of mix is soon enough to stop mixing for an encoder that died.
constexpr int EncoderCheckBlocks = 16;
constexpr double BytesPerSecond = TJoinner::MixRate * TJoinner::MixBytesPerFrame;

} // namespace

void TJoinnerJoin::Join(const std::string& outputPath)
{
    if (Files.empty())
        return;
    Busy = true;
    if (Bitrate <= 0)
        Bitrate = 128;
    Produced = 0;
    const auto finish = [this] {
        Busy = false;
        FreeMixer();
        if (OnFinish)
            OnFinish();
    };
    try {
        Encode(AbsoluteOrAsGiven(outputPath));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TJoinnerJoin::Encode(const std::string& output)
{
    for (const std::string& file : Files)
        if (IsSameFile(file, output))
            throw AppError(Tr("输出文件不能是源文件本身，请另选输出文件。"));
    std::error_code error;
    if (std::filesystem::is_directory(output, error))
        throw AppError(Tr("输出文件不能是一个目录：%s", output));

    TPartialOutput partial(output);
    // Launched before the first file opens: the encoder's start-up overlaps it.
    TEncoderGuard encoder(ze::encodeLaunch(Mp3EncoderCommand(Bitrate, partial.Path())));
    if (!encoder.Get())
        FailWithEngineError(Tr("无法启动编码器，输出文件没有写成"));

    TakeSourceError();
    MeasureLoudness();
    Mixer = ze::mixerCreate(MixRate, 2, ze::StreamDecode | ze::MixerEndWhenEmpty);
    if (!Mixer)
        FailWithEngineError(Tr("无法创建混音流，合并失败"));
    AddSource(0, false, false);
    if (!ze::encodeAttach(encoder.Get(), Mixer))
        FailWithEngineError(Tr("无法启动编码器，输出文件没有写成"));

    std::array<char, BlockBytes> block;
    bool encoderAlive = true;
    std::uint64_t blocks = 0;
    while (Busy && ze::channelIsActive(Mixer) != ze::Activity::Stopped) {
        const std::int64_t got = ze::channelGetData(Mixer, block.data(), BlockBytes);
        // A later file that failed to open ends the join: the mix would
        // silently lack it.
        if (std::optional<AppError> sourceError = TakeSourceError())
            throw *sourceError;
        if (got < 0) {
            if (ze::lastError() == ze::Ended)
                break;
            FailWithEngineError(Tr("读取源文件失败，输出文件没有写成"));
        }
        Produced += static_cast<std::uint64_t>(got);
        if (OnProgress)
            OnProgress(static_cast<double>(Produced) / BytesPerSecond);
        if (++blocks % EncoderCheckBlocks == 0 && !ze::encodeIsActive(encoder.Get())) {
            encoderAlive = false;
            break;
        }
    }
    if (!Busy)
        throw AppError(Tr("合并已中断，输出文件没有写成。"));

    const bool finished = encoder.Stop();
    const int code = finished ? ze::EncoderFailed : ze::lastError();
    CheckEncoderResult(
        encoderAlive && finished, code, partial.Path(), static_cast<double>(Produced) / BytesPerSecond);
    partial.Commit();
}
