#pragma once
// Keeps a backing track mixed into a recording at the capture frames where
// the played track sounds, so a voice sung to it lands with it: where the
// output had the track's start against the capture (TPlaybackInCapture),
// plus the time from the output to the input (the sound server's figure for
// the playback stream, or a calibrated round trip). Measured all the while
// the track plays, on a thread of its own so that a source that sends in
// bursts does not starve it: when the playback slipped (the output fell
// behind), the mixed track follows.
//
// The track is a decode mixer of its own (the track at the recording's
// format) and a source of the recording's mixer: it is delayed by taking it
// out and adding it back after a pause, advanced by skipping some of it.
//
// Threads: Follow and PlaceNow are called with the recording's pull lock
// held (the capture's thread, or the owner's when it stops), so never from
// two threads at once. The measuring thread only measures.

#include "base/stream_guard.h"
#include "engine/engine.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TBackingAlignment {
public:
    // mixer: the recording's decode mixer, capture one of its sources; track:
    // a decode mixer holding the backing track, owned from now on; player:
    // the track playing aloud, started later. roundTrip: calibrated seconds
    // from the output to the input; none to use the sound server's figure.
    TBackingAlignment(zv::engine::Handle capture, zv::engine::Handle mixer, zv::engine::Handle track,
        zv::engine::Handle player, std::optional<double> roundTrip);
    // Ends the measuring thread.
    ~TBackingAlignment();
    TBackingAlignment(const TBackingAlignment&) = delete;
    TBackingAlignment& operator=(const TBackingAlignment&) = delete;

    // Before each pull of the mixer. False while the track cannot be placed
    // yet: the mixer must not be pulled then, so the capture keeps its sound.
    bool Follow();
    // Places the track with what is known now, for a recording that ends
    // before the track sounded.
    void PlaceNow();
    // Seconds from the output to the input in use (beyond the capture's own
    // latency, which its timing holds); none before it is known.
    std::optional<double> RoundTripSeconds() const;

private:
    void Measure(std::stop_token stop);
    // The capture frames at which the track's start sounds, as measured
    // since the last call.
    std::vector<std::int64_t> TakeMeasured();
    void MoveTo(std::int64_t start);

    const zv::engine::Handle m_capture;
    const zv::engine::Handle m_mixer;
    const zv::engine::Handle m_player;
    const std::optional<double> m_roundTrip;

    // Follow's and PlaceNow's, under the recording's pull lock.
    StreamGuard m_track; // held while the track is not in the mixer, which frees it otherwise
    zv::engine::Handle m_trackHandle;
    std::optional<std::int64_t> m_start; // where the track is placed
    std::optional<std::chrono::steady_clock::time_point> m_firstFollow;
    std::vector<std::int64_t> m_recent; // the latest measurements
    std::vector<std::int16_t> m_skipped;

    mutable std::mutex m_lock; // guards what the measuring thread hands over
    std::condition_variable_any m_wake;
    std::vector<std::int64_t> m_measured;
    std::optional<double> m_roundTripInUse;
    std::jthread m_measuring; // last: it uses everything above
};
