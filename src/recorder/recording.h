#pragma once
// One recording into an MP3 file, as the recorder window's record and stop
// buttons make it, shared by the window and zelvora-cli.
//
// Three ways to record, chosen from the settings:
// - plain: the capture feeds the encoder on its own thread;
// - with a backing track on a mix source: the track plays aloud through the
//   output device and the capture records what the source hears;
// - with a backing track on any other source: the track plays aloud for the
//   singer (beside the capture on the sound server, which times both), and a
//   decode mixer mixes the capture with the track digitally, placed where
//   the played track is heard (TBackingAlignment).
// Every recording is pulled through a decode mixer (with the capture alone
// when there is no track to mix) by the capture's thread after each block,
// so no loop is needed, nothing spins while the capture waits, and a take
// ends at the exact frame however large the blocks the source sends.
//
// A take runs from Start to Stop: the capture leaves out what the source
// took in before Start, and Stop waits for what it took in up to the moment
// of Stop (at most its latency and a little more), and ends there.
//
// The file is written beside the target and replaces it only when it is
// complete and holds sound: a failed recording, one that captured nothing,
// and one whose source stopped sending never destroy the previous one.
//
// Threads: every member but OnEnded is called from one owner thread (the
// GUI thread, or the CLI's main thread). OnEnded is called on the capture's
// thread; the window posts it to the GUI thread and calls Stop there.

#include "base/app_error.h"
#include "base/stream_guard.h"
#include "engine/engine.h"
#include "jobs/encoder_guard.h"
#include "jobs/partial_output.h"
#include "recorder/backing_alignment.h"
#include "recorder/record_error.h"
#include "recorder/record_input.h"
#include "recorder/record_source_list.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct TRecordingSettings {
    // The source's Index (as TInputInfo gives it); -1 for the one the window
    // selects at first, or the first listed when it selects none.
    int Source = -1;
    int Volume = 40; // input volume, 10..100
    std::string BackingFile; // empty: no backing track
    int BackingVolume = 100; // 10..100
    // Above 0 the recording ends by itself once it holds this much sound.
    double MaxSeconds = 0;
    // Seconds from the output to this source, as calibrated; none to place a
    // digitally mixed track by the sound server's figures.
    std::optional<double> RoundTripSeconds;
};

class TRecording {
public:
    // input: initialised (Init succeeded); it outlives the recording.
    explicit TRecording(TRecordInput& input);
    // A recording still running is abandoned: the target stays as it was.
    ~TRecording();
    TRecording(const TRecording&) = delete;
    TRecording& operator=(const TRecording&) = delete;

    // Starts recording into target (its folder must exist). Throws
    // TRecordError with the window's message, or AppError when the chosen
    // device cannot be initialised; either way nothing was left running.
    void Start(const std::string& target, const TRecordingSettings& settings);
    // Between Start and Stop, also after the recording ended by itself.
    bool Running() const { return m_captureHandle != 0; }
    // True once the recording ended by itself (the encoder quit, the source
    // sent nothing for CaptureStallSeconds, or MaxSeconds was reached); the
    // owner then calls Stop. Stop's own end may set it too.
    bool Ended() const { return m_ended; }
    // Waits up to timeout for Ended; true when it is.
    bool WaitEnded(std::chrono::milliseconds timeout);
    // Ends the recording, waits for the encoder to finish the file, checks
    // it and puts it in the target's place. Throws AppError, the target
    // untouched, with the encoder's message when the file is not complete
    // (the encoder quit or failed), with a message naming the source when it
    // sent nothing for CaptureStallSeconds, and when no sound was captured
    // at all. Does nothing when not running.
    void Stop();

    // 10..100, at once, also while recording: the capture's gain, the source
    // stays chosen.
    void SetVolume(int volume);
    void SetBackingVolume(int volume);
    // The captured peak level (input volume applied) in dBFS, the highest of
    // the blocks of the last PeakHold; minus infinity before any sound.
    double PeakDb() const;
    static constexpr std::chrono::milliseconds PeakHold { 60 };
    // While recording, the seconds since Start (up to MaxSeconds); after
    // Stop, the length of the take it kept.
    double Seconds() const;
    // True while the backing track is mixed into the recording digitally.
    bool MixesDigitally() const { return m_backingDecoder != 0; }

    // Called on the capture's thread when the recording ends by itself.
    std::function<void()> OnEnded;

private:
    struct TSource {
        int Index = 0;
        bool IsMix = false;
        std::string Name;
    };
    TSource ChooseSource(int index);
    void ApplyInputSelection();
    zv::engine::Handle StartCapture();
    void StartEncoder(zv::engine::Handle channel);
    void OpenBacking(std::uint32_t flags, StreamGuard& into);
    // The track played beside the capture on the sound server, queueMs of it
    // queued; false when the capture is not the server's.
    bool PlayAlong(std::uint32_t queueMs);
    // Ends the take at the frame the source takes in now, once what it holds
    // up to then has come (or its latency and a little more has passed).
    void EndTakeNow();
    double RecordedSeconds() const;
    bool OnBlock(const void* data, std::uint32_t bytes);
    // With m_pullLock held: what the mixer can make of what was captured
    // goes to the encoder.
    void PullMixer();
    void MeasurePeak(const std::int16_t* samples, std::size_t count);
    void EndByItself();
    void Abandon();

    TRecordInput& m_input;
    TSource m_source;
    float m_volume = 0.4f;
    float m_backingVolume = 1.0f;
    std::uint64_t m_limitBytes = 0;
    std::string m_backingFile;
    std::optional<double> m_roundTrip;

    std::optional<TPartialOutput> m_partial;
    std::optional<TEncoderGuard> m_encoder;
    StreamGuard m_backingPlayer; // played by the output (SDL), when not along the capture
    StreamGuard m_playAlong; // a decode mixer of the track, played along the capture
    zv::engine::Handle m_playAlongDecoder = 0;
    StreamGuard m_mixer; // frees the capture and the backing track with it
    zv::engine::Handle m_backingDecoder = 0;
    // Under m_pullLock.
    std::unique_ptr<TBackingAlignment> m_alignment;
    zv::engine::Handle m_captureHandle = 0;

    // The capture's callback checks this before it pulls the mixer; Stop
    // sets it, so nothing reaches the encoder once it is being stopped. The
    // callback starts the backing track with the first block.
    mutable std::mutex m_pullLock;
    bool m_stopping = false;
    bool m_backingStarted = false;
    std::atomic<bool> m_encoderQuit { false };
    std::atomic<bool> m_stalled { false };

    std::atomic<bool> m_ended { false };
    std::chrono::steady_clock::time_point m_started;
    double m_takeSeconds = 0;
    std::mutex m_endLock;
    std::condition_variable m_endSignal;

    mutable std::mutex m_peakLock;
    float m_heldPeak = 0; // 0..1
    std::chrono::steady_clock::time_point m_heldSince;
};
