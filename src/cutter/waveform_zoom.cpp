/*
 * Maps between pixels and frames for the zoomable waveform strip. It keeps the scale between one
 * frame a pixel and the fitting scale, and keeps the first frame within the extent. Zooming
 * records the frame under the anchor pixel before changing the scale; Anchor then scrolls so that
 * frame lands back at that pixel. Every change of position passes through ScrollTo's clamp.
 */
#include "cutter/waveform_zoom.h"

#include <algorithm>
#include <cmath>

void TWaveformZoom::SetFit(double fitFramesPerPixel, int width)
{
    // This is read before m_fit changes, so the old fitting scale decides whether the view refits.
    const bool fitted = Fitted();
    m_fit = std::max(fitFramesPerPixel, FinestFramesPerPixel);
    m_width = std::max(width, 1);
    if (fitted)
        Fit();
    m_framesPerPixel = std::min(m_framesPerPixel, m_fit);
    ScrollTo(m_first);
}

void TWaveformZoom::Fit()
{
    m_framesPerPixel = m_fit;
    m_first = 0;
}

std::int64_t TWaveformZoom::ExtentFrames() const
{
    return static_cast<std::int64_t>(std::floor(m_fit * m_width));
}

std::int64_t TWaveformZoom::FrameAt(int x) const
{
    return m_first + static_cast<std::int64_t>(std::floor(x * m_framesPerPixel));
}

int TWaveformZoom::PixelOf(std::int64_t frame) const
{
    // The estimate, then settled on FrameAt's own rounding so that
    // PixelOf(FrameAt(x)) == x whatever the scale.
    // Far outside the strip, an estimate is all anyone needs.
    constexpr double Far = 1 << 29;
    const double estimate = std::floor((frame - m_first) / m_framesPerPixel);
    if (std::abs(estimate) > Far)
        return static_cast<int>(std::clamp(estimate, -Far, Far));
    auto x = static_cast<int>(estimate);
    // The two loops correct the division's rounding against FrameAt's floor. For example, with
    // first 0, 1.5 frames a pixel and frame 3, the estimate is 2; FrameAt(2) is 3 and FrameAt(3)
    // is 4, so x stays 2.
    while (FrameAt(x) > frame)
        --x;
    while (FrameAt(x + 1) <= frame)
        ++x;
    return x;
}

void TWaveformZoom::ZoomAt(int x, double factor)
{
    const double frame = m_first + x * m_framesPerPixel;
    m_framesPerPixel = std::clamp(m_framesPerPixel / factor, FinestFramesPerPixel, m_fit);
    Anchor(frame, x);
}

void TWaveformZoom::ZoomAround(std::int64_t frame, double factor)
{
    int x = PixelOf(frame);
    if (x < 0 || x >= m_width)
        x = m_width / 2;
    m_framesPerPixel = std::clamp(m_framesPerPixel / factor, FinestFramesPerPixel, m_fit);
    Anchor(static_cast<double>(frame), x);
}

void TWaveformZoom::ScrollBy(std::int64_t pixels)
{
    ScrollTo(m_first + static_cast<std::int64_t>(std::llround(pixels * m_framesPerPixel)));
}

void TWaveformZoom::ScrollTo(std::int64_t frame)
{
    const auto shown = static_cast<std::int64_t>(std::floor(m_framesPerPixel * m_width));
    m_first = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(ExtentFrames() - shown, 0));
}

void TWaveformZoom::Anchor(double frame, int x)
{
    ScrollTo(static_cast<std::int64_t>(std::llround(frame - x * m_framesPerPixel)));
}
