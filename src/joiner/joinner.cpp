/*
 * Builds the join mix. Setup copies a task, MeasureLoudness optionally scans each file, and
 * AddSource opens a file, arms its syncs, matches its loudness and adds it to the mixer. The syncs
 * chain the list: a file's overlap point or real end adds the next file, and its fade-out point
 * sets a falling envelope. Errors raised inside syncs are kept under a lock until the owner takes
 * them, and FreeMixer ends the whole mix.
 */
#include "joiner/joinner.h"

#include "base/audio_stream.h"
#include "base/translation.h"
#include "effects/effect_constants.h"
#include "effects/effect_manager.h"
#include "effects/loudness_scan.h"

#include <utility>

namespace ze = zv::engine;

TJoinner::~TJoinner()
{
    FreeMixer();
}

void TJoinner::Setup(const TJoinTask& task)
{
    Files = task.Files;
    FadeIn = task.FadeIn;
    FadeOut = task.FadeOut;
    Gap = task.Gap;
    LoudnessLufs = task.LoudnessLufs;
    // Cleared so loudness measured for an earlier list is never applied to this one before
    // MeasureLoudness runs again.
    m_fileLufs.clear();
}

void TJoinner::MeasureLoudness()
{
    m_fileLufs.clear();
    if (!LoudnessLufs)
        return;
    for (const std::string& file : Files) {
        const std::optional<TLoudnessScan> scan
            = ScanLoudness(file, 0, std::nullopt, nullptr, TScanPeaks::Skipped);
        if (!scan)
            throw AppError(Tr("无法测量源文件的响度：%s", file));
        // One entry per file in list order, so MatchLoudness can index it by the file's position;
        // an entry may be none, and such a file is then added unchanged.
        m_fileLufs.push_back(scan->Blocks.Whole().Lufs);
    }
}

void TJoinner::MatchLoudness(ze::Handle channel, int index) const
{
    const auto at = static_cast<std::size_t>(index);
    if (!LoudnessLufs || at >= m_fileLufs.size() || !m_fileLufs[at])
        return;
    const ze::Handle volume = ze::channelSetFx(channel, ze::EffectType::Volume, 1);
    // The gain is the target minus the measured loudness: a file at -20 LUFS with a target of -14
    // gets +6 dB, and the limiter at LimiterCeilingDb then keeps the raised peaks from clipping.
    ze::fxSetVolume(volume, TEffectManager::DbToFactor(static_cast<float>(*LoudnessLufs - *m_fileLufs[at])));
    const ze::Handle limiter = ze::channelSetFx(channel, ze::EffectType::Limiter, 0);
    ze::fxSetLimiterCeiling(limiter, LimiterCeilingDb);
}

void TJoinner::AddSource(int index, bool withFadeIn, bool delayed)
{
    if (index < 0 || static_cast<std::size_t>(index) >= Files.size())
        return;
    Current = index;
    const std::string& path = Files[static_cast<std::size_t>(index)];
    const ze::Handle channel = OpenAudioStream(path, ze::StreamDecode, true);
    // Set before the channel joins the mix, so none can be passed unseen.
    ArmSourceSyncs(channel, index);
    MatchLoudness(channel, index);
    // A delay applies only to a pause (Gap > 0) asked for by the caller; with the mix's 176400
    // bytes per second, a Gap of 1 s delays the file by 176400 bytes, and a conversion giving
    // NoPosition means no delay.
    const std::uint64_t delay = delayed && Gap > 0 ? ze::channelSeconds2Bytes(Mixer, Gap) : 0;
    // A channel the mixer refused never joined the mix, so it is freed here and the list simply
    // goes no further.
    if (!ze::mixerAddSource(Mixer, channel, ze::MixerAutoFree, delay == ze::NoPosition ? 0 : delay)) {
        ze::streamFree(channel);
        return;
    }
    if (withFadeIn && FadeIn > 0) {
        // Envelope positions are in mixer bytes: a FadeIn of 0.5 s ramps from silence at 0 to full
        // volume at 88200 bytes.
        const ze::EnvelopeNode nodes[] { { 0, 0.0f }, { ze::channelSeconds2Bytes(Mixer, FadeIn), 1.0f } };
        ze::mixerSetEnvelope(channel, nodes, 2);
    }
}

void TJoinner::ArmSourceSyncs(ze::Handle channel, int index)
{
    const bool notLast = static_cast<std::size_t>(index) + 1 < Files.size();
    // The End sync is armed first and for every file, because it also works when the length is
    // unknown and the position syncs below are skipped.
    ze::channelSetSync(
        channel, ze::SyncType::End, 0, [this, index](ze::Handle, ze::Handle) { SourceEnded(index); });
    const std::uint64_t lengthBytes = ze::channelGetLength(channel);
    // Without a length there is no point before the end: the end brings the
    // next file in.
    if (lengthBytes == ze::NoPosition)
        return;
    const double length = ze::channelBytes2Seconds(channel, lengthBytes);
    // A point before the start of the file is its start.
    const auto pointBeforeEnd = [channel, length](double seconds) {
        const double point = length - seconds;
        // For example, a 3 s file with a FadeOut of 0.5 s syncs at 2.5 s, while a 0.3 s file gets
        // position 0, its start.
        return point > 0 ? ze::channelSeconds2Bytes(channel, point) : 0;
    };
    // The last file has no successor to fade into, so it plays out at full volume.
    if (notLast && FadeOut > 0)
        ze::channelSetSync(channel, ze::SyncType::Position, pointBeforeEnd(FadeOut),
            [this](ze::Handle, ze::Handle source) { StartFadeOut(source); });
    // With Gap -0.5 the next file is added 0.5 s before this one's end, at once and undelayed, so
    // the two overlap by that much.
    if (Gap < 0)
        ze::channelSetSync(channel, ze::SyncType::Position, pointBeforeEnd(-Gap),
            [this](ze::Handle, ze::Handle) { OverlapPointReached(); });
}

void TJoinner::StartFadeOut(ze::Handle channel)
{
    const ze::EnvelopeNode nodes[] { { 0, 1.0f }, { ze::channelSeconds2Bytes(Mixer, FadeOut), 0.0f } };
    ze::mixerSetEnvelope(channel, nodes, 2);
}

void TJoinner::SourceEnded(int index)
{
    // With an overlap the next file entered at the overlap point, unless the
    // file ended before its stated length and never reached that point: then
    // the next one enters at the real end, fading in as usual.
    if (Current != index)
        return;
    AddNextSource(true);
}

void TJoinner::OverlapPointReached()
{
    AddNextSource(false);
}

void TJoinner::AddNextSource(bool delayed)
{
    // The last file has no successor, so neither its end nor its overlap point adds anything.
    if (static_cast<std::size_t>(Current) + 1 >= Files.size())
        return;
    try {
        AddSource(Current + 1, true, delayed);
    } catch (const AppError& error) {
        KeepSourceError(error);
    } catch (const std::exception& error) {
        // Nothing may escape into the engine's thread.
        KeepSourceError(AppError(error.what()));
    }
}

void TJoinner::KeepSourceError(const AppError& error)
{
    const std::lock_guard lock(m_errorLock);
    // Only the first error is kept; later calls leave it in place.
    if (!m_sourceError)
        m_sourceError = error;
}

std::optional<AppError> TJoinner::TakeSourceError()
{
    const std::lock_guard lock(m_errorLock);
    // Reading and clearing happen under the same lock, so an error kept at the same moment is not
    // lost between them.
    return std::exchange(m_sourceError, std::nullopt);
}

bool TJoinner::IsActive() const
{
    return Mixer != 0 && ze::channelIsActive(Mixer) != ze::Activity::Stopped;
}

void TJoinner::FreeMixer()
{
    if (Mixer)
        ze::streamFree(Mixer);
    // Reset to 0 so IsActive and a later FreeMixer, including the destructor's, see no handle.
    Mixer = 0;
}
