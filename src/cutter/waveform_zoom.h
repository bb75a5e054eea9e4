#pragma once
// The part of a source's time line the waveform shows across its width
// pixels: from FirstFrame on, FramesPerPixel frames to a pixel. Fitted, it
// shows the whole extent (the frames the strip shows at the fitting scale);
// zoomed in, down to one frame a pixel. Pixel x covers the frames
// [FrameAt(x), FrameAt(x + 1)): at one frame a pixel, pixel x is frame
// FirstFrame + x exactly. The view never runs off either end of the extent.

#include <cstdint>

class TWaveformZoom {
public:
    static constexpr double FinestFramesPerPixel = 1;

    // The fitting scale across width pixels: a fitted view stays fitted, a
    // zoomed one keeps its scale and first frame as far as they still fit.
    void SetFit(double fitFramesPerPixel, int width);
    // Back to the whole extent.
    void Fit();

    bool Fitted() const { return m_framesPerPixel >= m_fit; }
    double FramesPerPixel() const { return m_framesPerPixel; }
    std::int64_t FirstFrame() const { return m_first; }
    int Width() const { return m_width; }
    // The frames from frame 0 the fitted view shows.
    std::int64_t ExtentFrames() const;

    // The first frame of pixel x, also beyond the strip's ends.
    std::int64_t FrameAt(int x) const;
    // The pixel whose frames hold frame, also beyond the strip's ends.
    int PixelOf(std::int64_t frame) const;

    // factor times as many pixels to a frame (below 1 zooms out), with the
    // frame at pixel x staying there; the scale stays between the fitting
    // one and FinestFramesPerPixel.
    void ZoomAt(int x, double factor);
    // The same around frame: where it shows, it stays at its pixel;
    // elsewhere it comes to the middle.
    void ZoomAround(std::int64_t frame, double factor);
    // The view by pixels (positive: later in the file).
    void ScrollBy(std::int64_t pixels);
    // The view starting at frame, as far as the extent allows.
    void ScrollTo(std::int64_t frame);

private:
    // frame at pixel x, at the current scale, within the extent.
    void Anchor(double frame, int x);

    double m_fit = 1;
    double m_framesPerPixel = 1;
    std::int64_t m_first = 0;
    int m_width = 1;
};
