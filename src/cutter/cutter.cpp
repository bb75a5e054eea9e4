#include "cutter/cutter.h"

#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/engine_failure.h"
#include "base/file_names.h"
#include "base/time_text.h"
#include "base/translation.h"
#include "cutter/source_quality.h"
#include "jobs/bitrates.h"
#include "jobs/edge_ramps.h"
#include "jobs/encoder_guard.h"
#include "jobs/encoder_result.h"
#include "jobs/job_host_restorer.h"
#include "jobs/partial_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ze = zv::engine;

namespace {

// The source's length as the engine now knows it, in ms; its real end once
// a decode has reached it.
std::optional<std::uint32_t> KnownLengthMs(ze::Handle channel)
{
    const std::uint64_t bytes = ze::channelGetLength(channel);
    if (bytes == ze::NoPosition)
        return std::nullopt;
    const double ms = std::floor(ze::channelBytes2Seconds(channel, bytes) * 1000.0);
    return static_cast<std::uint32_t>(std::min(ms, double { std::numeric_limits<std::uint32_t>::max() }));
}

// The interface is serviced at least this often in seconds of output, a few
// tens of milliseconds of work, so that a Cancel is seen also where a whole
// percent of a long segment takes seconds.
constexpr double ServiceEverySeconds = 1;

[[noreturn]] void FailStartBeyondRealEnd(std::uint32_t realEndMs)
{
    throw AppError(
        Tr("源文件在 %s 处提前结束，“开始时间”不在它之前，没有可剪切的内容。", MsToTimeText(realEndMs)));
}

} // namespace

// The output side of one cut: the partial file and the encoder writing it.
// Each part starts as early as it can; one that fails to start early is
// started again in its turn, so the cut's errors come in their usual order.
struct TCutter::TOutputJob {
    // An encoder that never got its channel ends before the file goes.
    ~TOutputJob()
    {
        if (Launched)
            ze::encodeStop(Launched);
    }

    std::string Output;
    int Bitrate = 0;
    TOutputFormat Format = TOutputFormat::Mp3;
    std::optional<TPartialOutput> Partial;
    std::string Command; // the encoder's command line, once built
    ze::Handle Launched = 0; // started, still waiting for its channel
};

TCutter::TCutter(TJobHost& host)
    : m_host(host)
{
}

TCutter::~TCutter() = default;

ze::Handle TCutter::OpenSource()
{
    m_source.reset();
    m_source.reset(OpenAudioStream(SourceFile, ze::StreamDecode, true));
    m_sourcePath = SourceFile;
    return m_source.get();
}

ze::Handle TCutter::TakeSource()
{
    if (m_source.get() && m_sourcePath == SourceFile)
        return m_source.release();
    m_source.reset();
    return OpenAudioStream(SourceFile, ze::StreamDecode, true);
}

void TCutter::Prepare(const std::string& outputPath, int bitrate, TOutputFormat format)
{
    const std::string output = FinalOutputPath(outputPath, format);
    std::error_code error;
    // Execute refuses these before it starts anything.
    if (IsSameFile(SourceFile, output) || std::filesystem::is_directory(output, error))
        return;
    m_prepared = StartOutputJob(output, bitrate, format);
}

std::unique_ptr<TCutter::TOutputJob> TCutter::TakeOutputJob(
    const std::string& output, int bitrate, TOutputFormat format)
{
    if (m_prepared && m_prepared->Output == output && m_prepared->Bitrate == bitrate
        && m_prepared->Format == format)
        return std::move(m_prepared);
    m_prepared.reset();
    return StartOutputJob(output, bitrate, format);
}

std::unique_ptr<TCutter::TOutputJob> TCutter::StartOutputJob(
    const std::string& output, int bitrate, TOutputFormat format)
{
    auto job = std::make_unique<TOutputJob>();
    job->Output = output;
    job->Bitrate = bitrate;
    job->Format = format;
    try {
        job->Partial.emplace(output);
        if (bitrate == SourceQuality)
            return job;
        job->Command = EncoderCommandFor(format, bitrate, job->Partial->Path());
        job->Launched = ze::encodeLaunch(job->Command);
    } catch (const AppError&) {
        // Reported in its turn.
    }
    return job;
}

std::string TCutter::FinalOutputPath(const std::string& outputPath, TOutputFormat format)
{
    // The AAC encoder's muxer goes by the extension; every other name the
    // callers chose (see WithFormatExtension).
    const std::string absolute = AbsoluteOrAsGiven(outputPath);
    return format == TOutputFormat::M4r ? ChangeFileExt(absolute, ".m4r") : absolute;
}

void TCutter::Execute(
    const TCutPoints& points, const std::string& outputPath, int bitrate, TOutputFormat format)
{
    RealEndMs.reset();
    // The segment's byte range would run backwards.
    if (points.Fault())
        throw std::invalid_argument("TCutter::Execute: the start point must lie before the end point");
    const std::string output = FinalOutputPath(outputPath, format);
    if (IsSameFile(SourceFile, output))
        throw AppError(Tr("输出文件不能是源文件本身，请另选输出文件。"));
    std::error_code error;
    if (std::filesystem::is_directory(output, error))
        throw AppError(Tr("输出文件不能是一个目录：%s", output));
    const bool copy = bitrate == SourceQuality;
    if (copy) {
        if (const std::optional<std::string> obstacle
            = SourceQualityObstacle(SourceFile, format, DecodeEffects))
            throw AppError(*obstacle);
    }

    // Started before the source opens: the encoder's start-up overlaps it.
    const std::unique_ptr<TOutputJob> job = TakeOutputJob(output, bitrate, format);

    // A copy needs no decoder; an MP3's needs not even FFmpeg (CopySegment).
    const StreamGuard source(copy ? 0 : TakeSource());
    const StreamGuard tempo(copy ? 0 : ze::tempoCreate(source.get(), ze::StreamDecode));
    if (!copy && !tempo.get())
        FailWithEngineError(Tr("无法为剪切准备源文件"));

    if (!job->Partial)
        job->Partial.emplace(output);

    m_host.SetProgress(0);
    const TJobHostRestorer restorer(m_host);
    m_host.DisableWindows();
    m_host.SetTexts(Tr("正在剪切"), Tr("正在剪切，请稍等……"));
    m_host.ShowProgress();

    EarlyEndNote.clear();
    try {
        if (copy)
            CopySegment(points, *job, format);
        else
            EncodeSegment(tempo.get(), points, *job, bitrate, format);
    } catch (const TJobCancelled&) {
        throw CancelledError(Tr("剪切已取消。"));
    }

    // The windows stay disabled until the question is answered, but nothing
    // stands behind it.
    m_host.HideProgress();
    const std::string question = CompletionQuestion(Tr("剪切完成"), output);
    if (m_host.AskShowFile(
            Tr("剪切完成"), EarlyEndNote.empty() ? question : EarlyEndNote + "\r\r" + question))
        m_host.ShowFile(output);
}

void TCutter::CopySegment(const TCutPoints& points, TOutputJob& job, TOutputFormat format)
{
    int rate = 0;
    std::int64_t length = 0;
    if (format == TOutputFormat::Mp3) {
        if (!ze::mp3TimeLine(SourceFile, rate, length))
            FailWithEngineError(Tr("无法读取源文件的长度"));
    } else {
        const StreamGuard source(TakeSource());
        ze::ChannelInfo info;
        const std::uint64_t bytes = ze::channelGetLength(source.get());
        if (!ze::channelGetInfo(source.get(), info) || bytes == ze::NoPosition)
            FailWithEngineError(Tr("无法读取源文件的长度"));
        rate = info.rate;
        length = static_cast<std::int64_t>(bytes / (2ULL * static_cast<std::uint64_t>(info.channels)));
    }
    // The samples the re-encoding cut would start and end at: whole frames,
    // rounded down.
    const std::int64_t start = std::int64_t { points.StartMs } * rate / 1000;
    const std::int64_t end = std::min(std::int64_t { points.EndMs } * rate / 1000, length);
    if (start >= end) {
        RealEndMs = static_cast<std::uint32_t>(length * 1000 / std::max(rate, 1));
        FailStartBeyondRealEnd(*RealEndMs);
    }
    if (!ze::cutLossless(SourceFile, job.Partial->Path(), start, end))
        FailWithEngineError(Tr("无法以原始音质剪切，输出文件没有写成"));
    m_host.SetProgress(100);
    job.Partial->Commit();
}

void TCutter::EncodeSegment(
    ze::Handle tempo, const TCutPoints& points, TOutputJob& job, int bitrate, TOutputFormat format)
{
    // Before any decode reaches the real end: the length the source states.
    const std::optional<std::uint32_t> statedMs = KnownLengthMs(tempo);
    const std::uint32_t startMs = points.StartMs;
    // The start plus the output's length: the end point, moved by the tempo.
    std::uint32_t endMs = points.EndMs;
    if (DecodeEffects.Enabled && DecodeEffects.TempoOn) {
        ze::channelSetAttribute(tempo, ze::Attribute::Tempo, DecodeEffects.TempoPercent);
        // The source segment yields (end - start) / ratio of output.
        const float ratio = ze::tempoGetRateRatio(tempo);
        if (ratio > 0) {
            const double length = std::nearbyint((endMs - startMs) / static_cast<double>(ratio));
            const double maxLength = std::numeric_limits<std::uint32_t>::max() - startMs;
            endMs = startMs + static_cast<std::uint32_t>(std::min(length, maxLength));
        }
    }

    const std::uint64_t startBytes = ze::channelSeconds2Bytes(tempo, startMs / 1000.0);
    const std::uint64_t endBytes = ze::channelSeconds2Bytes(tempo, endMs / 1000.0);
    // Reading on from wherever the stream stands would write the wrong part.
    if (startBytes == ze::NoPosition || endBytes == ze::NoPosition
        || !ze::channelSetPosition(tempo, startBytes)) {
        // Seeking there may be what showed that the source ends early.
        const int code = ze::lastError();
        const std::optional<std::uint32_t> realEnd = KnownLengthMs(tempo);
        if (code == ze::BadPosition && realEnd && *realEnd <= startMs) {
            RealEndMs = realEnd;
            FailStartBeyondRealEnd(*realEnd);
        }
        FailWithCode(Tr("无法定位到“开始时间”，剪切失败"), code);
    }

    if (job.Command.empty())
        job.Command = EncoderCommandFor(format, bitrate, job.Partial->Path());

    DecodeEffects.Channel = tempo;
    DecodeEffects.StartByte = startBytes;
    DecodeEffects.EndByte = endBytes;
    DecodeEffects.StartMs = startMs;
    DecodeEffects.EndMs = endMs;
    DecodeEffects.Apply();
    // After Apply, which switches off the fades it cannot make.
    if (RampEdges) {
        const bool effects = DecodeEffects.Enabled;
        RampDecodedEdges(tempo, startBytes, endBytes - startBytes,
            { !(effects && DecodeEffects.FadeInOn), !(effects && DecodeEffects.FadeOutOn) });
    }

    const bool launched = job.Launched != 0;
    TEncoderGuard encoder(launched ? std::exchange(job.Launched, 0) : ze::encodeStart(tempo, job.Command));
    if (!encoder.Get() || (launched && !ze::encodeAttach(encoder.Get(), tempo)))
        FailWithEngineError(Tr("无法启动编码器，输出文件没有写成"));

    const std::int64_t total = static_cast<std::int64_t>(endBytes) - static_cast<std::int64_t>(startBytes);
    const auto serviceBytes = static_cast<std::int64_t>(ze::channelSeconds2Bytes(tempo, ServiceEverySeconds));
    std::int64_t done = 0;
    std::int64_t servicedAt = 0;
    bool encoderAlive = true;
    while (ze::channelIsActive(tempo) != ze::Activity::Stopped) {
        DecodeEffects.UpdateBlock(startBytes + static_cast<std::uint64_t>(done));
        const std::int64_t remaining = total - done;
        if (remaining <= 0)
            break;
        const auto block = static_cast<std::uint32_t>(std::min<std::int64_t>(remaining, CutBlockBytes));
        const std::int64_t got = ze::channelGetData(tempo, m_buffer.data(), block);
        if (got < 0 && ze::lastError() != ze::Ended)
            FailWithEngineError(Tr("读取源文件失败，输出文件没有写成"));
        if (got <= 0)
            break;
        done += got;
        const int percent = static_cast<int>(done * 100 / total);
        const bool further = percent > m_host.GetProgress();
        if (further || done - servicedAt >= serviceBytes) {
            servicedAt = done;
            if (further)
                m_host.SetProgress(percent);
            m_host.ProcessEvents();
            // Asking costs a system call: as often as the interface is
            // serviced is soon enough to stop decoding for an encoder that
            // died.
            if (!ze::encodeIsActive(encoder.Get())) {
                encoderAlive = false;
                break;
            }
        }
    }

    const bool finished = encoder.Stop();
    const int code = finished ? ze::EncoderFailed : ze::lastError();
    ze::ChannelInfo info;
    ze::channelGetInfo(tempo, info);
    const double seconds = info.rate > 0 && info.channels > 0
        ? static_cast<double>(done) / (2.0 * info.channels * info.rate)
        : 0.0;
    // A source that ends before the end point, though its container said
    // otherwise (a download cut off): keep what exists and say so. A few ms
    // short is the tempo's rounding, or a container's rounding of its length;
    // an end point beyond the stated length is no early end of a complete
    // source.
    const std::uint32_t realEnd = KnownLengthMs(tempo).value_or(startMs);
    if (encoderAlive && done == 0 && total > 0) {
        RealEndMs = realEnd;
        FailStartBeyondRealEnd(realEnd);
    }
    const std::uint32_t promisedEnd = std::min(points.EndMs, statedMs.value_or(points.EndMs));
    if (encoderAlive && done < total && realEnd + EarlyEndToleranceMs < promisedEnd) {
        RealEndMs = realEnd;
        char written[32];
        std::snprintf(written, sizeof written, "%.2f", seconds);
        EarlyEndNote = Tr("源文件在 %s 处提前结束，只剪切到这里（%s 秒）", MsToTimeText(realEnd), written);
    }
    CheckEncoderResult(encoderAlive && finished, code, job.Partial->Path(), seconds);
    job.Partial->Commit();
}
