/*
 * Wraps one engine stream for playback. Lengths and positions are kept in bytes and turned into
 * milliseconds only at the edges. A range play sets a position sync at its end byte that stops the
 * channel. That sync and the stream's end sync both post one notification to the GUI thread, which
 * checks m_alive before running OnStop and clearing Playing.
 */
#include "jobs/player.h"

#include "base/audio_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace engine = zv::engine;

namespace {

// Seconds on the stream's time line as whole milliseconds; 0 when the engine
// gives no time.
std::uint32_t ToMs(double seconds, bool roundHalfEven)
{
    // !(seconds > 0) also catches NaN and negative values, not just zero.
    if (!(seconds > 0))
        return 0;
    // Lengths round halves to even while positions truncate: 1.2346 s gives 1235 ms as a length
    // but 1234 ms as a position.
    const double ms = roundHalfEven ? std::nearbyint(seconds * 1000.0) : std::trunc(seconds * 1000.0);
    return ms >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(ms);
}

} // namespace

TPlayer::TPlayer(const std::string& fileName, PostToGui post)
    : TPlayer(fileName, std::move(post), OpenAudioStream(fileName, 0, true))
{
}

TPlayer::TPlayer(const std::string& fileName, PostToGui post, engine::Handle stream)
    : m_post(std::move(post))
    , m_stream(stream)
    , m_fileName(fileName)
{
    const std::uint64_t length = engine::channelGetLength(m_stream);
    // An unknown length counts as 0 bytes and 0 ms.
    m_lengthBytes = length == engine::NoPosition ? 0 : length;
    m_lengthMs = ToMs(engine::channelBytes2Seconds(m_stream, m_lengthBytes), true);
    // Fires at every natural end; it goes with the stream.
    engine::channelSetSync(m_stream, engine::SyncType::End, 0,
        [notify = StoppedNotifier()](engine::Handle, engine::Handle) { notify(); });
}

std::uint32_t TPlayer::EngineLengthMs() const
{
    // Read again on each call, because the engine may revise a length once playback reaches a
    // truncated file's real end; when unknown, it falls back to the stored LengthMs.
    const std::uint64_t bytes = engine::channelGetLength(m_stream);
    return bytes == engine::NoPosition ? m_lengthMs
                                       : ToMs(engine::channelBytes2Seconds(m_stream, bytes), false);
}

void TPlayer::EndsAt(std::uint32_t ms)
{
    if (ms >= m_lengthMs)
        return;
    m_lengthMs = ms;
    // Only ever shrinks the byte length: a byte length already below the new end is kept.
    m_lengthBytes = std::min(m_lengthBytes, engine::channelSeconds2Bytes(m_stream, ms / 1000.0));
}

TPlayer::~TPlayer()
{
    FreeStream();
}

void TPlayer::FreeStream()
{
    if (m_stream != 0)
        engine::streamFree(std::exchange(m_stream, 0));
}

std::uint32_t TPlayer::PositionMs() const
{
    const std::uint64_t bytes = engine::channelGetPosition(m_stream);
    if (bytes == engine::NoPosition)
        return 0;
    return ToMs(engine::channelBytes2Seconds(m_stream, bytes), false);
}

void TPlayer::Play()
{
    m_playing = true;
    engine::channelPlay(m_stream, false);
}

void TPlayer::Pause()
{
    engine::channelPause(m_stream);
    m_playing = false;
}

void TPlayer::PinPosition()
{
    // A stream that cannot be positioned keeps running on to where its
    // sound ends, as without the pin.
    const std::uint64_t bytes = engine::channelGetPosition(m_stream);
    if (bytes != engine::NoPosition)
        engine::channelSetPosition(m_stream, bytes);
}

void TPlayer::SeekMs(std::uint32_t ms)
{
    const std::uint64_t bytes = engine::channelSeconds2Bytes(m_stream, ms / 1000.0);
    if (bytes != engine::NoPosition)
        engine::channelSetPosition(m_stream, bytes);
}

void TPlayer::MoveMs(std::int32_t deltaMs)
{
    const std::uint64_t position = engine::channelGetPosition(m_stream);
    const std::uint64_t step = engine::channelSeconds2Bytes(m_stream, std::abs(deltaMs) / 1000.0);
    if (position == engine::NoPosition || step == engine::NoPosition)
        return;
    const std::uint64_t target
        = deltaMs < 0 ? position - std::min(position, step) : std::min(position + step, m_lengthBytes);
    engine::channelSetPosition(m_stream, target);
}

void TPlayer::PlayRange(std::uint32_t startMs, std::uint32_t endMs, std::uint32_t fromMs)
{
    PlayRangeRamped(startMs, endMs, fromMs, { RampEdges, RampEdges });
}

void TPlayer::PlayRangeRamped(
    std::uint32_t startMs, std::uint32_t endMs, std::uint32_t fromMs, TEdgeRamps edges)
{
    const std::uint64_t fromBytes = engine::channelSeconds2Bytes(m_stream, fromMs / 1000.0);
    const std::uint64_t endBytes = engine::channelSeconds2Bytes(m_stream, endMs / 1000.0);
    if (fromBytes == engine::NoPosition || endBytes == engine::NoPosition || fromBytes >= endBytes)
        return;
    // Playing on from wherever the stream stands would sound the wrong part.
    if (!engine::channelSetPosition(m_stream, fromBytes))
        return;
    // State changes only once the position has been accepted, so a refused range leaves the
    // previous range, its ramps and Playing untouched.
    m_rangeStart = startMs;
    m_rangeEnd = endMs;
    m_rangeLength = endMs - startMs;
    m_playing = true;
    // Otherwise the previous play's out ramp would fade this play wherever that old range ended.
    engine::channelRemoveSync(m_stream, m_edgeSync);
    m_edgeSync = RampPlayedEdges(m_stream, fromBytes, endBytes, edges);
    // Runs on the output thread at the end sample: stopping there ends the
    // sound exactly at endMs.
    m_rangeSync = engine::channelSetSync(m_stream, engine::SyncType::Position, endBytes,
        [notify = StoppedNotifier()](engine::Handle sync, engine::Handle channel) {
            engine::channelRemoveSync(channel, sync);
            engine::channelStop(channel);
            notify();
        });
    engine::channelPlay(m_stream, false);
}

void TPlayer::PlaySegment(std::uint32_t startMs, std::uint32_t endMs)
{
    PlayRange(startMs, endMs, startMs);
}

void TPlayer::RemoveRangeSync()
{
    engine::channelRemoveSync(m_stream, m_rangeSync);
    // m_rangeSync is left as it is, so RangeSync still reports it. m_edgeSync is cleared so that
    // the next PlayRange does not remove it a second time.
    engine::channelRemoveSync(m_stream, std::exchange(m_edgeSync, 0));
}

std::function<void()> TPlayer::StoppedNotifier()
{
    // Captures m_post by value and m_alive weakly, so nothing on the output thread reads the
    // player. The posted task uses this only while the shared flag still lives, that is, until the
    // player's members are destroyed on the GUI thread.
    return [post = m_post, alive = std::weak_ptr<bool>(m_alive), this] {
        post([alive, this] {
            if (alive.lock())
                NotifyStopped();
        });
    };
}

void TPlayer::NotifyStopped()
{
    if (OnStop)
        OnStop();
    m_playing = false;
}
