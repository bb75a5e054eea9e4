#include "cutter/waveform_zoom.h"

#include <gtest/gtest.h>

namespace {

// A source of seconds at rate fitted to width pixels, zoomed in by factor
// around the strip's middle.
struct Level {
    int rate;
    double seconds;
    int width;
    double factor;
};

TWaveformZoom Zoomed(const Level& level)
{
    TWaveformZoom zoom;
    zoom.SetFit(level.rate * level.seconds / level.width, level.width);
    zoom.ZoomAt(level.width / 2, level.factor);
    return zoom;
}

const Level Levels[] = {
    { 8000, 180, 360, 1 }, // fitted
    { 44100, 240, 360, 1 }, { 44100, 240, 360, 7.3 }, // a fraction of a frame over whole pixels
    { 48000, 3600, 1000, 1000 }, { 22050, 60, 360, 1e9 }, // beyond the finest: held at one frame a pixel
    { 44100, 3600, 360, 1e12 }, { 8000, 0.01, 360, 1e3 }, // fewer frames than pixels
};

TEST(WaveformZoom, EveryPixelMapsToItsFirstFrameAndBackAtEveryLevel)
{
    for (const Level& level : Levels) {
        const TWaveformZoom zoom = Zoomed(level);
        for (int x = -3; x <= level.width + 3; ++x) {
            ASSERT_EQ(zoom.PixelOf(zoom.FrameAt(x)), x)
                << level.rate << " Hz, " << zoom.FramesPerPixel() << " frames a pixel";
            ASSERT_EQ(zoom.PixelOf(zoom.FrameAt(x + 1) - 1), x) << "the pixel's last frame";
        }
    }
}

TEST(WaveformZoom, AtTheFinestLevelEachFrameIsItsOwnPixel)
{
    for (const Level& level : { Levels[4], Levels[5] }) {
        const TWaveformZoom zoom = Zoomed(level);
        ASSERT_EQ(zoom.FramesPerPixel(), 1.0);
        const std::int64_t middle = static_cast<std::int64_t>(level.rate * level.seconds / 2);
        EXPECT_EQ(zoom.FrameAt(level.width / 2), middle) << "the frame under the mouse stays there";
        for (std::int64_t frame = zoom.FirstFrame() - 5; frame < zoom.FirstFrame() + level.width + 5;
             ++frame) {
            ASSERT_EQ(zoom.FrameAt(zoom.PixelOf(frame)), frame);
            ASSERT_EQ(zoom.PixelOf(frame), frame - zoom.FirstFrame());
        }
    }
}

TEST(WaveformZoom, ZoomingKeepsTheAnchorAndTheViewWithinTheFile)
{
    TWaveformZoom zoom;
    zoom.SetFit(44100.0 * 240 / 360, 360); // 4 minutes over 360 pixels
    EXPECT_TRUE(zoom.Fitted());
    const std::int64_t extent = zoom.ExtentFrames();

    zoom.ZoomAt(300, 16);
    EXPECT_FALSE(zoom.Fitted());
    EXPECT_NEAR(zoom.FrameAt(300), 44100.0 * 200, zoom.FramesPerPixel()) << "second 200 stays at pixel 300";

    zoom.ScrollBy(1'000'000);
    EXPECT_EQ(zoom.FrameAt(360), extent) << "the last pixel ends at the end";
    zoom.ScrollBy(-1'000'000);
    EXPECT_EQ(zoom.FirstFrame(), 0);

    // A frame out of view comes to the middle; one in view keeps its pixel.
    zoom.ZoomAround(44100 * 100, 2);
    EXPECT_EQ(zoom.PixelOf(44100 * 100), 180);
    const std::int64_t shown = zoom.FrameAt(200);
    zoom.ZoomAround(shown, 4);
    EXPECT_EQ(zoom.PixelOf(shown), 200);

    zoom.ZoomAt(0, 1e-9);
    EXPECT_TRUE(zoom.Fitted());
    EXPECT_EQ(zoom.FirstFrame(), 0) << "zoomed out fully, the whole file shows again";

    // A wider strip: the zoomed view keeps its scale, the fitted one refits.
    zoom.ZoomAt(359, 4);
    const double scale = zoom.FramesPerPixel();
    zoom.SetFit(44100.0 * 240 / 720, 720);
    EXPECT_EQ(zoom.FramesPerPixel(), scale);
    EXPECT_LE(zoom.FrameAt(720), zoom.ExtentFrames());
    zoom.Fit();
    zoom.SetFit(44100.0 * 240 / 360, 360);
    EXPECT_TRUE(zoom.Fitted());
    EXPECT_EQ(zoom.ExtentFrames(), extent);
}

} // namespace
