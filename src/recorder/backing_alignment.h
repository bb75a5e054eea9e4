#pragma once
// Keeps a backing track mixed into a recording at the capture frames where
// the played track sounds, so a voice sung to it lands with it: the capture's
// frame at which the sound server's output took the track's start (both
// streams timed by the server, read at one moment), plus the calibrated
// round trip from there to the input. Without a server (the track played by
// SDL's output), where the output had the track's start against the capture
// (TPlaybackInCapture), and the calibration alone. Measured all the while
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
    // What the sound server keeps queued of a track it times for placing, and
    // of a calibration's clicks, so both are timed alike: little, as its
    // output then plays in small blocks, the steps its timing moves by.
    static constexpr std::uint32_t QueueMs = 40;

    // mixer: the recording's decode mixer, capture one of its sources; track:
    // a decode mixer holding the backing track, owned from now on; player:
    // the track playing aloud by the output, started later, or 0 for one
    // played along the capture. roundTrip: calibrated seconds from the output
    // to the input; none for none beyond the server's timing.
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

private:
    // The capture frame at which the track's start sounds, as measured now;
    // none before it sounds.
    std::optional<std::int64_t> TrackStart() const;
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
    std::jthread m_measuring; // last: it uses everything above
};
