#pragma once
// The waveform of the cutter page's source above the track bar it is aligned
// with (same x and width in the same parent), with the play position and the
// cut points. Fitted, it draws on the track bar's scale: the whole file, the
// range between sliders 1 and 2 shaded, the play position where the main
// slider stands; it repaints whenever the track bar does, and a left click
// asks for the play position at the slot pixel under it.
//
// Zoomed in (Ctrl+wheel around the mouse, or ZoomAroundMs), down to one
// sample a pixel: the wheel and the scroll bar along its bottom pan, a band
// there marks the visible span on the track bar's scale, the whole-file peaks
// stand in until the span's own (decoded on the peaks thread) arrive, and a
// click asks for the play position at the millisecond under it. While
// something plays zoomed in, the view pages on so the play line stays in
// sight, until the user scrolls by hand; playing again or zooming has it
// follow again. A ruler along the top labels the time at a step that suits
// the zoom (time_ruler.h). The cut points show as handles at every level;
// dragging one asks for its point at the millisecond under the mouse, with
// Shift at the quietest millisecond of the mono sum within SnapReachMs
// (QuietestMillisecond). A click takes the keyboard focus, so the page's keys
// work from here.
//
// GUI thread only; the span peaks' results arrive through their poster.

#include "cutter/waveform_peaks.h"
#include "cutter/waveform_span_peaks.h"
#include "cutter/waveform_zoom.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QScrollBar;
class TMultiSliderTrackbar;

class TWaveformView : public QWidget {
    Q_OBJECT

public:
    enum class TMarker { Start, End };

    TWaveformView(TMultiSliderTrackbar& trackBar, QWidget* parent);

    // The peaks of the source, lengthMs long at rate frames a second, and the
    // object that decodes its spans, whose results are to reach
    // TakeSpanPeaks; nullptrs when there is none. The view owns them, so they
    // go with the source or the view. A new source shows fitted.
    void SetPeaks(std::unique_ptr<TWaveformPeaks> peaks, std::unique_ptr<TWaveformSpanPeaks> spanPeaks,
        std::uint32_t lengthMs, int rate);
    const TWaveformPeaks* Peaks() const { return m_peaks.get(); }
    void TakeSpanPeaks(const TWaveformSpanPeaks::TPeaks& peaks);

    // Where the handles stand; the last points that parsed.
    void SetCutPoints(std::uint32_t startMs, std::uint32_t endMs);
    // Where the play position stands when zoomed in.
    void SetPlayPosition(std::function<std::uint32_t()> positionMs) { m_positionMs = std::move(positionMs); }
    // Where a preview plays, drawn at every zoom in place of the play
    // position and followed as ShowPlayLine does; none once it stops. A
    // preview starting counts as playback starting.
    void SetPreviewPosition(std::optional<std::uint32_t> ms);
    // Playback started: the view follows the play line again.
    void FollowPlayback() { m_following = true; }
    // A tick of the sound that plays: zoomed in and following, the view
    // pages on when the play line has left it (the line then stands at its
    // left edge); then repaints.
    void ShowPlayLine();
    // False once the user scrolled by hand since playback started or the
    // zoom changed.
    bool Following() const { return m_following; }

    // factor times as many pixels to a millisecond (below 1 zooms out),
    // around ms: where it shows, it stays there, elsewhere it comes to the
    // middle.
    void ZoomAroundMs(std::uint32_t ms, double factor);
    void Fit();
    const TWaveformZoom& Zoom() const { return m_zoom; }
    // The x of the time ms in this widget at the current zoom.
    int MsToX(std::uint32_t ms) const;

signals:
    // A pixel of the track bar's slot, within [0, SlotWidth - 1] as a drag
    // reaches: a click while fitted.
    void Clicked(int slotPixel);
    // A click while zoomed in.
    void ClickedAtMs(std::uint32_t ms);
    // A handle dragged to ms, within the source.
    void MarkerDragged(TMarker marker, std::uint32_t ms);
    // A drag of a handle ended where its last MarkerDragged put it (with
    // Shift, once the snap is there).
    void MarkerReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // x of slot pixel 0 in this widget.
    int SlotLeft() const;
    // The zoom on the track bar's current scale and slot.
    void SyncScale();
    // After the zoom changed: the scroll bar, the span to decode, a repaint.
    void ZoomChanged();
    void PaintFitted(QPainter& painter, const QRect& inside);
    void PaintZoomed(QPainter& painter, const QRect& inside);
    void PaintMarkers(QPainter& painter, const QRect& inside);
    // The ruler in strip, on the current zoom's scale.
    void PaintRuler(QPainter& painter, const QRect& strip);
    int RulerHeight() const;
    // The preview's position, else the play position; none without either.
    std::optional<std::uint32_t> PlayLineMs() const;
    // The user moved the view by hand.
    void ScrolledByHand() { m_following = false; }
    // The frames the current zoom's pixels cover, when the whole-file
    // buckets are too coarse for them.
    std::optional<TWaveformSpanPeaks::TSpan> WantedSpan() const;
    std::int64_t MsToFrame(std::uint32_t ms) const;
    std::uint32_t FrameToMs(std::int64_t frame) const;
    // x of a handle, as drawn.
    int MarkerX(TMarker marker) const;
    void DragMarkerTo(int x, bool snap);

    TMultiSliderTrackbar& m_trackBar;
    QScrollBar* m_scrollBar;
    std::unique_ptr<TWaveformPeaks> m_peaks;
    std::unique_ptr<TWaveformSpanPeaks> m_spanPeaks;
    std::uint32_t m_lengthMs = 0;
    int m_rate = 0;
    TWaveformZoom m_zoom;
    // The picture asked for last, and the last one that arrived.
    std::optional<TWaveformSpanPeaks::TSpan> m_requested;
    TWaveformSpanPeaks::TPeaks m_picture;
    std::optional<std::uint32_t> m_startMs;
    std::optional<std::uint32_t> m_endMs;
    std::function<std::uint32_t()> m_positionMs;
    std::optional<std::uint32_t> m_previewMs;
    bool m_following = true;
    std::optional<TMarker> m_dragging;
    // The samples asked for to snap m_snapMarker, dropped at frame
    // m_snapCentre; a result for any other span is stale.
    std::optional<TWaveformSpanPeaks::TSpan> m_snapSpan;
    TMarker m_snapMarker = TMarker::Start;
    std::int64_t m_snapCentre = 0;
};
