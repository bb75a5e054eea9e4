#include "engine/effects/true_peak_limiter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace zv::engine {
namespace {

constexpr std::size_t Taps = 12;
using Phase = std::array<double, Taps>;

// Lanczos kernel of six lobes: taps k = -5..6 around the frame for the points
// a quarter, a half and three quarters of the way to the next one, each
// phase scaled to pass DC unchanged.
std::array<Phase, 3> InterpolationPhases()
{
    const auto sinc
        = [](double t) { return t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t); };
    std::array<Phase, 3> phases {};
    for (std::size_t p = 0; p < 3; ++p) {
        const double fraction = static_cast<double>(p + 1) / 4.0;
        double sum = 0.0;
        for (std::size_t i = 0; i < Taps; ++i) {
            const double t = fraction - (static_cast<double>(i) - 5.0);
            phases[p][i] = sinc(t) * sinc(t / 6.0);
            sum += phases[p][i];
        }
        for (double& c : phases[p])
            c /= sum;
    }
    return phases;
}

const std::array<Phase, 3> Phases = InterpolationPhases();

// No interpolated point exceeds the loudest of its taps by more than this.
double LargestGain()
{
    double largest = 0.0;
    for (const Phase& phase : Phases) {
        double sum = 0.0;
        for (const double c : phase)
            sum += std::abs(c);
        largest = std::max(largest, sum);
    }
    return largest;
}

const double InterpolationBound = LargestGain();

} // namespace

void TruePeakLimiter::setCeilingDb(float ceilingDb)
{
    m_ceilingDb = ceilingDb;
    m_ceiling = std::pow(10.0, static_cast<double>(ceilingDb) / 20.0);
}

std::size_t TruePeakLimiter::lookAheadFrames(int rate)
{
    return std::max<std::size_t>(
        InterpolationDelay, static_cast<std::size_t>(std::lround(rate * LookAheadSeconds)));
}

std::size_t TruePeakLimiter::latencyFrames(int rate) const
{
    return InterpolationDelay + lookAheadFrames(rate) - 1;
}

void TruePeakLimiter::configure(int channels, int rate)
{
    m_channels = channels;
    m_rate = rate;
    if (m_ceiling == 0.0)
        setCeilingDb(m_ceilingDb);
    m_window = lookAheadFrames(rate);
    m_releaseCoefficient = 1.0 - std::exp(-1.0 / (ReleaseSeconds * rate));
    m_historyFrames = std::bit_ceil(latencyFrames(rate) + Taps);
    m_held.resize(m_window + 2);
    m_smoothing.resize(m_window);
    reset();
}

void TruePeakLimiter::reset()
{
    std::fill(m_history.begin(), m_history.end(), 0.0f);
    m_history.resize(m_historyFrames * static_cast<std::size_t>(m_channels), 0.0f);
    m_written = 0;
    m_heldFirst = 0;
    m_heldCount = 0;
    m_envelope = 1.0;
    std::fill(m_smoothing.begin(), m_smoothing.end(), 1.0);
    m_smoothingAt = 0;
    m_smoothingSum = static_cast<double>(m_window);
    m_belowOne = 0;
}

double TruePeakLimiter::peakAfter(std::size_t frame) const
{
    const std::size_t mask = m_historyFrames - 1;
    const auto channels = static_cast<std::size_t>(m_channels);
    double peak = 0.0;
    for (std::size_t c = 0; c < channels; ++c) {
        const auto at
            = [&](std::size_t f) { return static_cast<double>(m_history[(f & mask) * channels + c]); };
        peak = std::max(peak, std::abs(at(frame)));
        double loudestTap = 0.0;
        for (std::size_t i = 0; i < Taps; ++i)
            loudestTap = std::max(loudestTap, std::abs(at(frame + i - 5)));
        // Far enough below the ceiling, the points between cannot reach it.
        if (loudestTap * InterpolationBound <= m_ceiling)
            continue;
        for (const Phase& phase : Phases) {
            double value = 0.0;
            for (std::size_t i = 0; i < Taps; ++i)
                value += phase[i] * at(frame + i - 5);
            peak = std::max(peak, std::abs(value));
        }
    }
    return peak;
}

// One step of the gain for the frame the look-ahead has just judged: the
// least gain any peak within the hold requires, released slowly, then
// averaged over the look-ahead so that it falls in a ramp that reaches a
// peak's gain by the peak.
double TruePeakLimiter::gainFor(double required)
{
    const std::size_t frame = m_written;
    const std::size_t size = m_held.size();
    while (m_heldCount > 0 && m_held[(m_heldFirst + m_heldCount - 1) % size].gain >= required)
        --m_heldCount;
    m_held[(m_heldFirst + m_heldCount) % size] = { frame, required };
    ++m_heldCount;
    // The hold spans one frame more than the smoothing, so that the point
    // between two frames is judged with the gain of both.
    while (m_held[m_heldFirst].frame + m_window + 1 <= frame) {
        m_heldFirst = (m_heldFirst + 1) % size;
        --m_heldCount;
    }
    const double held = m_held[m_heldFirst].gain;
    if (held < m_envelope)
        m_envelope = held;
    else
        m_envelope += (held - m_envelope) * m_releaseCoefficient;
    // Back at unity for good, not a hair below it for ever.
    if (held >= 1.0 && m_envelope > 1.0 - 1e-7)
        m_envelope = 1.0;

    double& slot = m_smoothing[m_smoothingAt];
    m_belowOne -= slot < 1.0 ? 1 : 0;
    m_smoothingSum += m_envelope - slot;
    slot = m_envelope;
    m_belowOne += slot < 1.0 ? 1 : 0;
    m_smoothingAt = (m_smoothingAt + 1) % m_window;
    if (m_belowOne == 0) {
        m_smoothingSum = static_cast<double>(m_window);
        return 1.0;
    }
    return m_smoothingSum / static_cast<double>(m_window);
}

void TruePeakLimiter::process(float* samples, std::size_t frames, int channels, int rate)
{
    if (channels != m_channels || rate != m_rate)
        configure(channels, rate);
    const auto count = static_cast<std::size_t>(channels);
    const std::size_t mask = m_historyFrames - 1;
    const std::size_t latency = latencyFrames(rate);
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * count;
        const std::size_t n = m_written;
        std::copy(frame, frame + count, m_history.begin() + static_cast<std::ptrdiff_t>((n & mask) * count));
        double required = 1.0;
        if (n >= InterpolationDelay) {
            const double peak = peakAfter(n - InterpolationDelay);
            if (peak > m_ceiling)
                required = m_ceiling / peak;
        }
        const double gain = gainFor(required);
        if (n >= latency) {
            const float* delayed = m_history.data() + ((n - latency) & mask) * count;
            for (std::size_t c = 0; c < count; ++c)
                frame[c] = gain == 1.0 ? delayed[c] : static_cast<float>(delayed[c] * gain);
        } else {
            std::fill(frame, frame + count, 0.0f);
        }
        ++m_written;
    }
}

} // namespace zv::engine
