#pragma once
// Measures how long the sound this program plays takes to reach an input
// that hears it (speakers and a microphone, a loopback cable, a monitor):
// plays five clicks at uneven distances (along the capture on a sound
// server, timed by it; else through the output), finds the pattern in what
// the input captures, and compares where it arrived with where the output
// had the clicks. The result is the round trip a mixed recording from that
// input places its backing track by (TBackingAlignment). A result that
// cannot be (not above 0, over 2 s, clicks that disagree by more than 5 ms)
// is refused, not stored.
//
// Threads: every member on one owner thread; the capture's callback collects
// the sound on the capture's thread.

#include "base/stream_guard.h"
#include "recorder/record_input.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TLatencyCalibration {
public:
    // input: initialised (Init succeeded); it outlives the calibration. The
    // engine must play through an output device.
    explicit TLatencyCalibration(TRecordInput& input);
    ~TLatencyCalibration();
    TLatencyCalibration(const TLatencyCalibration&) = delete;
    TLatencyCalibration& operator=(const TLatencyCalibration&) = delete;

    // Plays the clicks and captures source (an Index as TInputInfo gives
    // it), about four seconds. Throws TRecordError when it cannot start, or
    // AppError when the source cannot be chosen.
    void Start(int source);
    // True once enough was captured, or the capture ended.
    bool Finished() const;
    bool WaitFinished(std::chrono::milliseconds timeout);
    // Stops, and returns the round trip in seconds. Throws AppError with
    // NotHeardText when the clicks were not found in what was captured, and
    // with the reason when the round trip cannot be trusted.
    double Result();
    // The round trip of the clicks found, each one's delay in seconds: their
    // median, or AppError with the reason (see Result).
    static double CheckedRoundTrip(std::vector<double> delays);

    static const char* const NotHeardText; // for Tr()

    // Where the output had the clicks' start (Frame, in capture frames),
    // measured when it had handed over Position frames of them.
    struct THanded {
        std::int64_t Position;
        std::int64_t Frame;
    };

private:
    bool OnBlock(zv::engine::Handle capture, const void* data, std::uint32_t bytes);
    // Where the clicks' start stands in the capture now; none before it sounds.
    std::optional<THanded> MeasureClicks(zv::engine::Handle capture) const;
    void Stop();

    TRecordInput& m_input;
    std::string m_clickFile;
    StreamGuard m_player; // the clicks played by the output, without a sound server
    StreamGuard m_clicks; // the clicks played along the capture
    StreamGuard m_capture;

    mutable std::mutex m_lock; // guards what follows; the capture's thread fills it
    std::condition_variable m_changed;
    std::vector<float> m_levels; // per captured frame, the larger channel's magnitude
    std::vector<THanded> m_handed;
    bool m_finished = false;
};
