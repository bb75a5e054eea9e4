/*
 * Runs one take through engine handles. Start builds its pieces in order: the partial output file,
 * the input selection, a paused capture feeding a decode mixer, the optional backing track, and
 * the encoder reading the mixer; only then does it unpause the capture. From then on OnBlock, on
 * the capture's thread, measures the peak, starts an output-played track with the first block,
 * waits for the alignment, and pulls the mixer until the byte limit is reached, the encoder quits
 * or the source stalls. Stop trims the limit to the present frame, waits for the rest, stops the
 * capture under m_pullLock, finishes the encoder and commits the file. Abandon tears everything
 * down after any failure.
 */
#include "recorder/recording.h"

#include "base/audio_stream.h"
#include "base/encoder_command.h"
#include "base/file_names.h"
#include "base/sample_rate.h"
#include "base/translation.h"
#include "jobs/encoder_result.h"
#include "recorder/record_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace ze = zv::engine;

namespace {

constexpr int Rate = SampleRate;
constexpr int Channels = 2;
// There are two channels of 16-bit samples, so 4 bytes per frame; at 44100 Hz, for example,
// BytesPerSecond would be 176400.
constexpr std::uint64_t FrameBytes = Channels * 2;
constexpr double BytesPerSecond = Rate * FrameBytes;
// 8192 samples make 16384 bytes, or 4096 stereo frames, per read.
constexpr std::size_t PullSamples = 8192;
constexpr const char* BackingCaption = N_("伴奏"); // for Tr()
// What the sound server keeps queued of a track played for its sound alone.
constexpr std::uint32_t SoundQueueMs = 250;
// What a source hands over after its latency may come this much later.
constexpr auto TakeEndMargin = std::chrono::milliseconds(100);

[[noreturn]] void FailToStart(const std::string& text, int code)
{
    // Without a caption the error shows as an error box, with the engine code appended by
    // RecordErrorText.
    throw TRecordError(RecordErrorText(text, code), code);
}

float Fraction(int volume)
{
    // Clamps the setting to 10..100 before scaling: 5 gives 0.1, 40 gives 0.4, and 150 gives 1.0.
    return static_cast<float>(std::clamp(volume, 10, 100)) / 100.0f;
}

} // namespace

TRecording::TRecording(TRecordInput& input)
    : m_input(input)
{
}

TRecording::~TRecording()
{
    Abandon();
}

TRecording::TSource TRecording::ChooseSource(int index)
{
    // The sources are listed again on each Start, so the current mix flags and switch states
    // decide the choice, and -1 follows ListRecordSources' default.
    const TRecordSourceList list = ListRecordSources(m_input);
    const TRecordSource* chosen = ChosenRecordSource(list, index);
    if (!chosen)
        throw TRecordError(Tr("未找到录音设备，无法录音"), 0);
    return { chosen->Info.Index, chosen->IsMix, chosen->Info.Name };
}

void TRecording::Start(const std::string& target, const TRecordingSettings& settings)
{
    // A Start while a take runs is ignored, not restarted.
    if (Running())
        return;
    m_source = ChooseSource(settings.Source);
    m_volume = Fraction(settings.Volume);
    m_backingVolume = Fraction(settings.BackingVolume);
    // Whole frames first, then bytes: 1.5 s at 44100 Hz is 66150 frames, or 264600 bytes. A
    // MaxSeconds of 0 or less sets no limit.
    m_limitBytes = settings.MaxSeconds > 0
        ? static_cast<std::uint64_t>(settings.MaxSeconds * Rate) * FrameBytes
        : std::numeric_limits<std::uint64_t>::max();
    m_backingFile = settings.BackingFile;
    m_roundTrip = settings.RoundTripSeconds;
    const bool backing = !settings.BackingFile.empty();
    // The error_code overload makes a filesystem error count as a missing file instead of
    // throwing.
    std::error_code error;
    if (backing && !std::filesystem::is_regular_file(settings.BackingFile, error))
        throw TRecordError(Tr("伴奏文件不存在，无法启用伴奏。"), 0, Tr(BackingCaption));

    // These flags and the held peak carry over from a previous take on the same object, so they
    // are cleared before anything can call back.
    m_stopping = false;
    m_backingStarted = false;
    m_encoderQuit = false;
    m_stalled = false;
    m_ended = false;
    {
        const std::lock_guard lock(m_peakLock);
        m_heldPeak = 0;
    }
    try {
        // First, so a folder that cannot take the file fails before anything sounds.
        m_partial.emplace(AbsoluteOrAsGiven(target));
        // On a mix source the speakers carry the track into the recording, so only other sources
        // need the track mixed digitally.
        const bool mixed = backing && !m_source.IsMix;
        ApplyInputSelection();
        // Until it is released, the guard frees the capture if a later step throws; after
        // mixerAddSource, the mixer frees it along with itself.
        StreamGuard capture(StartCapture());
        // Without the end flag the mix goes on with the voice once the track ends.
        StreamGuard mixer(ze::mixerCreate(Rate, Channels, ze::StreamDecode));
        ze::mixerAddSource(mixer.get(), capture.get(), ze::MixerAutoFree);
        // From here the handle is not owned, and Running() is true.
        m_captureHandle = capture.release();
        // For a mix source the track reaches the recording through the
        // speakers: only its sound counts, and a long queue keeps a loaded
        // machine from starving it.
        if (backing && !mixed && !PlayAlong(SoundQueueMs))
            OpenBacking(0, m_backingPlayer);
        if (mixed) {
            // The track at the recording's format, placed once it sounds.
            StreamGuard track(ze::mixerCreate(Rate, Channels, ze::StreamDecode));
            StreamGuard decoder;
            OpenBacking(ze::StreamDecode, decoder);
            ze::mixerAddSource(track.get(), decoder.get(), ze::MixerAutoFree);
            m_backingDecoder = decoder.release();
            // In a mixed recording the singer hears it: its timing counts.
            if (!PlayAlong(TBackingAlignment::QueueMs))
                OpenBacking(0, m_backingPlayer);
            const std::lock_guard lock(m_pullLock);
            m_alignment = std::make_unique<TBackingAlignment>(
                m_captureHandle, mixer.get(), track.release(), m_backingPlayer.get(), m_roundTrip);
        }
        // m_mixer takes the mixer only once every step above has succeeded.
        m_mixer.reset(mixer.release());
        // The encoder reads the mixer's output, not the capture's.
        StartEncoder(m_mixer.get());
    } catch (...) {
        // Abandon clears whatever was built so far, including the partial output and every handle,
        // before the error goes on to the caller.
        Abandon();
        throw;
    }
    // A track played by the output starts with the first block the source
    // sends: a source that is slow to start would otherwise miss the track's
    // beginning. One played along the capture starts with it.
    m_started = std::chrono::steady_clock::now();
    // The capture was created paused (RecordPause); it is unpaused only after m_started is set, so
    // Seconds counts from this moment.
    ze::channelPlay(m_captureHandle, false);
}

bool TRecording::PlayAlong(std::uint32_t queueMs)
{
    // When either engine call fails, the guards free what was built and the caller falls back to
    // the output device; errors from OpenBacking still propagate.
    StreamGuard track(ze::mixerCreate(Rate, Channels, ze::StreamDecode));
    StreamGuard decoder;
    OpenBacking(ze::StreamDecode, decoder);
    if (!ze::mixerAddSource(track.get(), decoder.get(), ze::MixerAutoFree))
        return false;
    // The track mixer now holds the decoder; the bare handle is kept only so SetBackingVolume can
    // reach it.
    const ze::Handle decoderHandle = decoder.release();
    if (!ze::recordPlayAlong(m_captureHandle, track.get(), queueMs))
        return false;
    m_playAlongDecoder = decoderHandle;
    m_playAlong.reset(track.release());
    return true;
}

void TRecording::ApplyInputSelection()
{
    m_input.SelectInput(m_source.Index, m_volume);
}

ze::Handle TRecording::StartCapture()
{
    // The callback captures this, so the capture must be gone before the object is; Abandon frees
    // the mixer, and the capture with it, first.
    const ze::Handle capture = ze::recordStart(Rate, Channels, ze::RecordPause,
        [this](ze::Handle, const void* data, std::uint32_t bytes) { return OnBlock(data, bytes); });
    if (!capture)
        FailToStart(Tr("无法开始录音"), ze::lastError());
    // 1 when the model set the level on the card, else the chosen fraction.
    ze::channelSetAttribute(capture, ze::Attribute::Volume, m_input.CaptureVolume());
    return capture;
}

void TRecording::StartEncoder(ze::Handle channel)
{
    const std::string missing = Tr("无法开始录音\n找不到lame");
    std::string command;
    try {
        // A failure to build the command is reported, like a failed encodeStart, as the
        // missing-encoder message, with EncoderStart as the code.
        command = RecordEncoderCommand(m_partial->Path());
    } catch (const AppError&) {
        FailToStart(missing, ze::EncoderStart);
    }
    const ze::Handle encoder = ze::encodeStart(channel, command);
    if (!encoder)
        FailToStart(missing, ze::lastError());
    m_encoder.emplace(encoder);
}

void TRecording::OpenBacking(std::uint32_t flags, StreamGuard& into)
{
    try {
        // flags is StreamDecode for a decoder to mix, or 0 for a stream to play; an AppError is
        // rewrapped with the backing caption, so it shows as a warning box.
        into.reset(OpenAudioStream(m_backingFile, flags, false));
    } catch (const AppError& error) {
        throw TRecordError(Tr("打开伴奏文件失败，无法启用伴奏。\r\r%s", error.what()), error.engineCode(),
            Tr(BackingCaption));
    }
    ze::channelSetAttribute(into.get(), ze::Attribute::Volume, m_backingVolume);
}

// Returning true keeps the capture going; returning false ends it.
bool TRecording::OnBlock(const void* data, std::uint32_t bytes)
{
    if (!data) {
        // The source has sent nothing for a while: the capture has ended.
        m_stalled = true;
        EndByItself();
        return false;
    }
    // The peak is measured before the lock, from the raw block, as bytes/2 16-bit samples.
    MeasurePeak(static_cast<const std::int16_t*>(data), bytes / 2);
    {
        const std::lock_guard lock(m_pullLock);
        if (m_stopping)
            return false;
        if (!m_backingStarted) {
            m_backingStarted = true;
            ze::channelPlay(m_backingPlayer.get(), true);
        }
        // While the alignment has not yet placed the track, the mixer is not pulled and the
        // capture goes on.
        if (m_alignment && !m_alignment->Follow())
            return true;
        PullMixer();
        // When the encoder has gone or the limit is reached, control falls through to end the take
        // after the lock is released.
        if (!ze::encodeIsActive(m_encoder->Get()))
            m_encoderQuit = true;
        else if (ze::channelGetPosition(m_mixer.get()) < m_limitBytes)
            return true;
    }
    EndByItself();
    return false;
}

void TRecording::PullMixer()
{
    // The mixer is empty once Stop or Abandon has released it.
    if (!m_mixer.get())
        return;
    // The mixer delivers only what has been captured: pull until it has
    // none, or up to the recording's length.
    std::vector<std::int16_t> buffer(PullSamples);
    for (;;) {
        const std::uint64_t done = ze::channelGetPosition(m_mixer.get());
        // want is the buffer's size or what remains of the limit, whichever is less: with a limit
        // of 20000 bytes and 10000 done, it is 10000. channelGetData returning 0 or less means
        // nothing more has been captured yet. The buffer's contents are not used here.
        const std::uint64_t want = std::min<std::uint64_t>(buffer.size() * 2, m_limitBytes - done);
        if (done >= m_limitBytes
            || ze::channelGetData(m_mixer.get(), buffer.data(), static_cast<std::uint32_t>(want)) <= 0)
            break;
    }
}

void TRecording::MeasurePeak(const std::int16_t* samples, std::size_t count)
{
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    // Scaled by 32768, so -32768 reads as 1.0.
    const float level = static_cast<float>(peak) / 32768.0f;
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_peakLock);
    // A louder block replaces the held peak at once; a quieter one replaces it only after PeakHold
    // (60 ms) has passed since the last replacement.
    if (level >= m_heldPeak || now - m_heldSince > PeakHold) {
        m_heldPeak = level;
        m_heldSince = now;
    }
}

double TRecording::PeakDb() const
{
    const std::lock_guard lock(m_peakLock);
    // For example, 0.5 gives about -6.02 dB.
    return m_heldPeak > 0 ? 20.0 * std::log10(m_heldPeak) : -std::numeric_limits<double>::infinity();
}

void TRecording::EndByItself()
{
    // OnEnded runs first, on the capture's thread; the flag is then set under m_endLock, so
    // WaitEnded cannot miss the notify between checking and waiting.
    if (OnEnded)
        OnEnded();
    {
        const std::lock_guard lock(m_endLock);
        m_ended = true;
    }
    m_endSignal.notify_all();
}

bool TRecording::WaitEnded(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_endLock);
    // The predicate covers spurious wakeups and an end that came before the wait began.
    return m_endSignal.wait_for(lock, timeout, [this] { return m_ended.load(); });
}

double TRecording::RecordedSeconds() const
{
    const std::uint64_t bytes = ze::channelGetPosition(m_mixer.get());
    // The mixer's byte position divided by the byte rate; NoPosition, as after the mixer is gone,
    // gives 0.
    return bytes == ze::NoPosition ? 0.0 : static_cast<double>(bytes) / BytesPerSecond;
}

double TRecording::Seconds() const
{
    if (!Running())
        return m_takeSeconds;
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    // Wall-clock time since the unpause, capped at the limit; with no limit, the cap is far beyond
    // any take.
    return std::min(since, static_cast<double>(m_limitBytes) / BytesPerSecond);
}

void TRecording::SetVolume(int volume)
{
    m_volume = Fraction(volume);
    if (!Running())
        return;
    // While running, the model sets the level again and the capture gain is re-read, since the
    // model may now set the level on the card where before it used the capture's gain, or the
    // reverse.
    m_input.SetVolume(m_source.Index, m_volume);
    ze::channelSetAttribute(m_captureHandle, ze::Attribute::Volume, m_input.CaptureVolume());
}

void TRecording::SetBackingVolume(int volume)
{
    m_backingVolume = Fraction(volume);
    // All three handles are set, so whichever of the three ways plays the track follows the
    // change.
    ze::channelSetAttribute(m_backingPlayer.get(), ze::Attribute::Volume, m_backingVolume);
    ze::channelSetAttribute(m_backingDecoder, ze::Attribute::Volume, m_backingVolume);
    ze::channelSetAttribute(m_playAlongDecoder, ze::Attribute::Volume, m_backingVolume);
}

void TRecording::EndTakeNow()
{
    ze::RecordTiming timing;
    // The take has already ended when the encoder quit or the source stalled, and without timing
    // there is no frame to end at.
    if (m_encoderQuit || m_stalled || !ze::recordGetTiming(m_captureHandle, timing))
        return;
    // The capture's current frame in bytes (frame 441000 is 1764000 bytes); a negative frame
    // counts as 0, and the limit is only ever lowered.
    const auto end = static_cast<std::uint64_t>(std::max<std::int64_t>(timing.nowFrame, 0)) * FrameBytes;
    {
        const std::lock_guard lock(m_pullLock);
        m_limitBytes = std::min(m_limitBytes, end);
        if (m_alignment)
            m_alignment->PlaceNow();
        PullMixer();
    }
    // The capture's thread pulls what comes meanwhile.
    const auto until = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(std::lround(std::max(timing.inputLatency, 0.0) * 1000)) + TakeEndMargin;
    while (ze::channelGetPosition(m_mixer.get()) < m_limitBytes && !m_stalled && !m_encoderQuit
        && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void TRecording::Stop()
{
    if (!Running())
        return;
    // The take is trimmed to this moment before the final pull below.
    EndTakeNow();
    {
        const std::lock_guard lock(m_pullLock);
        // What the capture holds and no callback has pulled yet is part of
        // the recording: stopping the capture would drop it.
        if (!m_encoderQuit && !m_stalled) {
            if (m_alignment)
                m_alignment->PlaceNow();
            PullMixer();
        }
        // m_stopping is set inside the same lock as the final pull, so no callback can pull after
        // it.
        m_stopping = true;
    }
    // Nothing reaches the encoder from here on: what it has is the recording.
    ze::channelStop(m_captureHandle);
    const double seconds = RecordedSeconds();
    m_takeSeconds = 0;
    // Both cases leave the target untouched; a stall names the source and CaptureStallSeconds.
    if (m_stalled || seconds <= 0) {
        Abandon();
        if (m_stalled)
            throw AppError(Tr("音源“%s”%s 秒没有送来任何声音，录音已停止，原来的录音保持不变。",
                m_source.Name, std::to_string(ze::CaptureStallSeconds)));
        throw AppError(Tr("没有录到任何声音，录音没有保存。"));
    }
    // Checked before m_encoder->Stop, which ends the encoder and so would make every encoder look
    // inactive.
    const bool quit = m_encoderQuit || !ze::encodeIsActive(m_encoder->Get());
    const bool finished = m_encoder->Stop();
    // The code matters only when the result is rejected: an encoder that finished but had quit
    // earlier reports EncoderFailed, and one that failed to finish reports the engine's last
    // error.
    const int code = finished ? ze::EncoderFailed : ze::lastError();
    // Freeing the mixer also frees the capture and the decoders it holds, so their handles are
    // zeroed and Running() turns false before the file is checked.
    m_backingPlayer.reset();
    m_mixer.reset();
    m_playAlong.reset();
    m_captureHandle = 0;
    m_backingDecoder = 0;
    m_playAlongDecoder = 0;
    try {
        CheckEncoderResult(finished && !quit, code, m_partial->Path(), seconds);
        // The target is replaced only after CheckEncoderResult accepts the file.
        m_partial->Commit();
    } catch (...) {
        Abandon();
        throw;
    }
    // Abandon leaves m_takeSeconds as it is, so Seconds reports the kept take after Stop.
    m_takeSeconds = seconds;
    Abandon();
}

void TRecording::Abandon()
{
    {
        const std::lock_guard lock(m_pullLock);
        // Setting m_stopping under the lock lets a callback that is pulling finish first, and
        // makes any later callback return without pulling.
        m_stopping = true;
    }
    // The capture first: its callback uses the encoder and the mixer.
    m_mixer.reset();
    m_captureHandle = 0;
    m_backingDecoder = 0;
    m_playAlong.reset();
    m_playAlongDecoder = 0;
    m_backingPlayer.reset();
    m_encoder.reset();
    m_partial.reset();
    // m_alignment is cleared last, under m_pullLock as its field rule requires, once the capture
    // that drives it is gone.
    const std::lock_guard lock(m_pullLock);
    m_alignment.reset();
}
