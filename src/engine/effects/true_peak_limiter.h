#pragma once
// A look-ahead true-peak limiter: keeps the sound, oversampled 4x between its
// samples, at or below a ceiling. The gain falls over the look-ahead before
// a peak (never faster, so no click) and recovers over the release; where
// nothing comes near the ceiling the gain is exactly 1.
//
// The sound comes out latencyFrames() late; the channel running it hides
// that (see Effect). Not thread-safe: the engine serialises parameter calls
// with the data path of the channel that carries the effect.

#include "engine/effects/effect.h"

#include <cstddef>
#include <vector>

namespace zv::engine {

class TruePeakLimiter final : public Effect {
public:
    static constexpr double LookAheadSeconds = 0.005;
    static constexpr double ReleaseSeconds = 0.1;
    static constexpr float DefaultCeilingDb = -1.0f;

    // Pre: ceilingDb finite and at most 0.
    void setCeilingDb(float ceilingDb);
    float ceilingDb() const { return m_ceilingDb; }

    void process(float* samples, std::size_t frames, int channels, int rate) override;
    std::size_t latencyFrames(int rate) const override;
    void reset() override;

private:
    // Half the interpolator's taps: how far the peak detection looks ahead
    // of the frame it judges.
    static constexpr std::size_t InterpolationDelay = 6;
    static std::size_t lookAheadFrames(int rate);

    void configure(int channels, int rate);
    // The loudest of the frame's samples and of the three points the 4x
    // interpolation puts between it and the next frame, over the channels.
    double peakAfter(std::size_t frame) const;
    double gainFor(double required);

    float m_ceilingDb = DefaultCeilingDb;
    double m_ceiling = 0.0; // linear
    int m_channels = 0;
    int m_rate = 0;
    std::size_t m_window = 0; // look-ahead frames: the hold and the smoothing
    double m_releaseCoefficient = 0.0;

    std::vector<float> m_history; // a ring of the last frames, interleaved
    std::size_t m_historyFrames = 0; // its size, a power of two
    std::size_t m_written = 0; // frames taken in since the reset

    // The running minimum of the required gains over the hold: a monotonic
    // queue of (frame, gain), in a ring.
    struct Held {
        std::size_t frame;
        double gain;
    };
    std::vector<Held> m_held;
    std::size_t m_heldFirst = 0;
    std::size_t m_heldCount = 0;

    double m_envelope = 1.0; // after the release
    std::vector<double> m_smoothing; // the last m_window envelopes, a ring
    std::size_t m_smoothingAt = 0;
    double m_smoothingSum = 0.0;
    std::size_t m_belowOne = 0; // envelopes in the ring below 1
};

} // namespace zv::engine
