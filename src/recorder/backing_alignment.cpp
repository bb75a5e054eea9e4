#include "recorder/backing_alignment.h"

#include "base/sample_rate.h"
#include "recorder/playback_in_capture.h"

#include <algorithm>
#include <cmath>

namespace ze = zv::engine;

namespace {

constexpr int Rate = SampleRate;
constexpr std::int64_t FrameBytes = 4;
// A track not placed by then (it never sounded: an output that woke up
// slowly may first play out what it rendered ahead) is placed where the
// capture stands.
constexpr auto PlaceWithin = std::chrono::seconds(4);
// About one measurement per block of the output's; the placement rests on
// the median of the latest few, as single ones jitter by a block of the
// output's or the source's.
constexpr auto MeasureEvery = std::chrono::milliseconds(20);
constexpr std::size_t Measurements = 15;
constexpr std::size_t FirstMeasurements = 5;
// A slip smaller than this is left alone: moving the track cuts or pauses
// it; the median of the latest measurements keeps jitter below it.
constexpr std::int64_t MoveFrames = Rate * 8 / 1000;

std::int64_t Median(std::vector<std::int64_t> values)
{
    std::nth_element(
        values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

TBackingAlignment::TBackingAlignment(ze::Handle capture, ze::Handle mixer, ze::Handle track,
    ze::Handle player, std::optional<double> roundTrip)
    : m_capture(capture)
    , m_mixer(mixer)
    , m_player(player)
    , m_roundTrip(roundTrip)
    , m_track(track)
    , m_trackHandle(track)
    , m_measuring([this](std::stop_token stop) { Measure(stop); })
{
}

TBackingAlignment::~TBackingAlignment()
{
    m_measuring.request_stop();
    m_wake.notify_all();
}

std::optional<std::int64_t> TBackingAlignment::TrackStart() const
{
    if (m_player == 0) {
        ze::RecordTiming timing;
        if (!ze::recordGetTiming(m_capture, timing) || timing.playAlongFrame < 0)
            return std::nullopt;
        return timing.nowFrame - timing.playAlongFrame;
    }
    // Only while the track plays: a stopped player's position stands still.
    if (ze::channelIsActive(m_player) != ze::Activity::Playing)
        return std::nullopt;
    const auto measured = MeasurePlaybackInCapture(m_capture, m_player);
    return measured ? std::optional(measured->HandedFrame) : std::nullopt;
}

void TBackingAlignment::Measure(std::stop_token stop)
{
    const std::int64_t roundTrip = std::llround(m_roundTrip.value_or(0.0) * Rate);
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait_for(lock, stop, MeasureEvery, [] { return false; });
        if (stop.stop_requested())
            return;
        lock.unlock();
        const auto start = TrackStart();
        lock.lock();
        if (start)
            m_measured.push_back(*start + roundTrip);
    }
}

std::vector<std::int64_t> TBackingAlignment::TakeMeasured()
{
    const std::lock_guard lock(m_lock);
    return std::exchange(m_measured, {});
}

bool TBackingAlignment::Follow()
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_firstFollow)
        m_firstFollow = now;
    for (const std::int64_t start : TakeMeasured())
        m_recent.push_back(start);
    if (m_recent.size() > Measurements)
        m_recent.erase(m_recent.begin(), m_recent.end() - static_cast<std::ptrdiff_t>(Measurements));
    if (!m_start) {
        if (m_recent.size() >= FirstMeasurements)
            MoveTo(Median(m_recent));
        else if (now - *m_firstFollow >= PlaceWithin)
            PlaceNow();
        return m_start.has_value();
    }
    // Measurements tell where the track sounds, wherever it is placed: they
    // stay valid across a move.
    if (m_recent.size() >= Measurements) {
        if (const std::int64_t start = Median(m_recent); std::abs(start - *m_start) >= MoveFrames)
            MoveTo(start);
    }
    return true;
}

void TBackingAlignment::PlaceNow()
{
    if (m_start)
        return;
    for (const std::int64_t start : TakeMeasured())
        m_recent.push_back(start);
    if (!m_recent.empty()) {
        MoveTo(Median(m_recent));
        return;
    }
    ze::RecordTiming timing;
    ze::recordGetTiming(m_capture, timing);
    MoveTo(timing.nowFrame);
}

void TBackingAlignment::MoveTo(std::int64_t start)
{
    if (m_start)
        m_track.reset(ze::mixerRemoveSource(m_trackHandle) ? m_trackHandle : 0);
    if (!m_track.get())
        return;
    const std::int64_t mixed = static_cast<std::int64_t>(ze::channelGetPosition(m_mixer)) / FrameBytes;
    const std::int64_t taken = static_cast<std::int64_t>(ze::channelGetPosition(m_trackHandle)) / FrameBytes;
    // The track's frame due at the mixer's next frame.
    const std::int64_t due = mixed - start;
    std::int64_t delay = 0;
    if (due > taken) {
        m_skipped.resize(static_cast<std::size_t>(std::min<std::int64_t>(due - taken, Rate) * 2));
        for (std::int64_t left = due - taken; left > 0;) {
            const std::int64_t frames = std::min<std::int64_t>(left, Rate);
            if (ze::channelGetData(
                    m_trackHandle, m_skipped.data(), static_cast<std::uint32_t>(frames * FrameBytes))
                <= 0)
                break;
            left -= frames;
        }
    } else {
        delay = taken - due;
    }
    if (ze::mixerAddSource(
            m_mixer, m_trackHandle, ze::MixerAutoFree, static_cast<std::uint64_t>(delay * FrameBytes)))
        m_track.release();
    m_start = start;
}
