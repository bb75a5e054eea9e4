#include "engine/effects/peaking_eq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zv::engine {
namespace {

// Smaller values are flushed from the feedback history at the end of each
// block: a decaying tail would otherwise sink into denormals and slow the
// filter down on silence.
constexpr double DenormalFloor = 1e-30;

double flushed(double v)
{
    return std::abs(v) < DenormalFloor ? 0.0 : v;
}

} // namespace

void PeakingEq::setBand(const EqBand& band)
{
    const auto it = std::find_if(
        m_bands.begin(), m_bands.end(), [&band](const Band& b) { return b.params.band == band.band; });
    if (it == m_bands.end()) {
        m_bands.emplace_back().params = band;
        return;
    }
    it->params = band;
    it->stale = true;
}

bool PeakingEq::getBand(EqBand& band) const
{
    const auto it = std::find_if(
        m_bands.begin(), m_bands.end(), [&band](const Band& b) { return b.params.band == band.band; });
    if (it == m_bands.end())
        return false;
    band = it->params;
    return true;
}

void PeakingEq::design(Band& band, int rate) const
{
    band.active = false;
    const double centre = band.params.centreHz;
    if (band.params.gainDb == 0.0f || rate <= 0 || centre >= rate / 2.0)
        return;
    const double w0 = 2.0 * std::numbers::pi * centre / rate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    // The cookbook's bandwidth form, which corrects the octave width for the
    // bilinear transform's warping near Nyquist.
    const double alpha
        = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * band.params.bandwidthOctaves * w0 / sinW0);
    const double a = std::pow(10.0, band.params.gainDb / 40.0);
    const double a0 = 1.0 + alpha / a;
    const double b0 = (1.0 + alpha * a) / a0;
    const double b1 = -2.0 * cosW0 / a0;
    const double b2 = (1.0 - alpha * a) / a0;
    const double a1 = -2.0 * cosW0 / a0;
    const double a2 = (1.0 - alpha / a) / a0;
    // A band wide enough to reach past Nyquist puts its poles on the unit
    // circle in double precision; such a band passes the sound through.
    constexpr double margin = 1e-9;
    const bool finite = std::isfinite(b0) && std::isfinite(b1) && std::isfinite(b2) && std::isfinite(a1)
        && std::isfinite(a2);
    if (!finite || std::abs(a2) >= 1.0 - margin || std::abs(a1) >= 1.0 + a2 - margin)
        return;
    band.b0 = b0;
    band.b1 = b1;
    band.b2 = b2;
    band.a1 = a1;
    band.a2 = a2;
    band.active = true;
}

template <std::size_t Lanes>
void PeakingEq::filter(Band& band, std::size_t channel, double* planar, std::size_t frames)
{
    const double b0 = band.b0, b1 = band.b1, b2 = band.b2, a1 = band.a1, a2 = band.a2;
    History h[Lanes];
    double* x[Lanes];
    for (std::size_t l = 0; l < Lanes; ++l) {
        h[l] = band.history[channel + l];
        x[l] = planar + (channel + l) * frames;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        // Unrolled, the lanes' state stays in registers (twice the speed at -O2).
#pragma GCC unroll 2
        for (std::size_t l = 0; l < Lanes; ++l) {
            const double x0 = x[l][i];
            const double y0 = b0 * x0 + b1 * h[l].x1 + b2 * h[l].x2 - a1 * h[l].y1 - a2 * h[l].y2;
            h[l] = History { x0, h[l].x1, y0, h[l].y1 };
            x[l][i] = y0;
        }
    }
    for (std::size_t l = 0; l < Lanes; ++l)
        band.history[channel + l] = History { h[l].x1, h[l].x2, flushed(h[l].y1), flushed(h[l].y2) };
}

void PeakingEq::process(float* samples, std::size_t frames, int channels, int rate)
{
    if (frames == 0 || channels <= 0)
        return;
    if (rate != m_rate) {
        m_rate = rate;
        for (Band& band : m_bands)
            band.stale = true;
    }
    bool anyActive = false;
    for (Band& band : m_bands) {
        if (band.stale) {
            design(band, rate);
            band.stale = false;
        }
        if (band.history.size() != static_cast<std::size_t>(channels))
            band.history.assign(static_cast<std::size_t>(channels), History {});
        anyActive = anyActive || band.active;
    }

    const auto stride = static_cast<std::size_t>(channels);
    m_scratch.resize(frames * stride);
    for (std::size_t c = 0; c < stride; ++c) {
        double* x = m_scratch.data() + c * frames;
        for (std::size_t i = 0; i < frames; ++i)
            x[i] = samples[i * stride + c];
    }
    for (Band& band : m_bands) {
        if (band.active) {
            // Two channels side by side: their recursions are independent, so
            // the processor overlaps them.
            std::size_t c = 0;
            for (; c + 2 <= stride; c += 2)
                filter<2>(band, c, m_scratch.data(), frames);
            if (c < stride)
                filter<1>(band, c, m_scratch.data(), frames);
            continue;
        }
        // A pass-through band keeps the history an identity filter would
        // have, so switching it on later starts without a jump.
        for (std::size_t c = 0; c < stride; ++c) {
            const double* x = m_scratch.data() + c * frames;
            History& h = band.history[c];
            h.x2 = frames >= 2 ? x[frames - 2] : h.x1;
            h.x1 = x[frames - 1];
            h.y1 = h.x1;
            h.y2 = h.x2;
        }
    }
    if (!anyActive)
        return;
    for (std::size_t c = 0; c < stride; ++c) {
        const double* x = m_scratch.data() + c * frames;
        for (std::size_t i = 0; i < frames; ++i)
            samples[i * stride + c] = static_cast<float>(x[i]);
    }
}

} // namespace zv::engine
