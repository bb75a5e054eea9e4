/*
 * Drives the waveform strip's input and zoom state: it keeps a TWaveformZoom matched to the track
 * bar's scale, turns mouse, wheel and scroll-bar input into zoom or pan steps, and turns clicks
 * and handle drags into the signals the page acts on. Each zoom or pan step goes through
 * ZoomChanged, which sets the scroll bar with its signals blocked, asks the span-peaks object for
 * a finer picture when the whole-file buckets are too coarse, and repaints. A Shift-drag asks for
 * the samples around the dropped frame, and the snapped point is emitted only when TakeSpanPeaks
 * receives that exact span. m_snapSpan ties request and result together, and a release while it is
 * pending leaves MarkerReleased to the result's arrival.
 */
#include "cutter/ui/waveform_view.h"

#include "controls/multi_slider_trackbar.h"
#include "cutter/quiet_millisecond.h"
#include "cutter/ui/source_time_scale.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A handle takes a press this many pixels either side of its line.
constexpr int MarkerReach = 4;
// One wheel notch (or a + or - key) doubles or halves the scale.
constexpr double NotchFactor = 2;
// A wheel notch pans by this part of the strip.
constexpr int PanPartsPerStrip = 8;

} // namespace

TWaveformView::TWaveformView(TMultiSliderTrackbar& trackBar, QWidget* parent)
    : QWidget(parent)
    , m_trackBar(trackBar)
    , m_scrollBar(new QScrollBar(Qt::Horizontal, this))
{
    // Slider moves repaint the track bar; the shading and the position follow.
    m_trackBar.installEventFilter(this);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_scrollBar->hide();
    m_scrollBar->setCursor(Qt::ArrowCursor);
    // The view's own changes set the bar with its signals blocked: a value
    // that arrives here is the user's.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        ScrolledByHand();
        // The bar's value counts pixels of the zoomed strip, so multiplying by frames per pixel
        // gives the first visible frame; this is the inverse of the setValue in ZoomChanged.
        m_zoom.ScrollTo(static_cast<std::int64_t>(std::llround(value * m_zoom.FramesPerPixel())));
        ZoomChanged();
    });
}

// Every piece of state tied to the previous source is dropped, including a pending snap and a drag
// in progress, so a late Samples result finds no m_snapSpan and is ignored. m_requested is cleared
// so the new source gets its own picture request even for an identical span.
void TWaveformView::SetPeaks(std::unique_ptr<TWaveformPeaks> peaks,
    std::unique_ptr<TWaveformSpanPeaks> spanPeaks, std::uint32_t lengthMs, int rate)
{
    m_peaks = std::move(peaks);
    m_spanPeaks = std::move(spanPeaks);
    m_lengthMs = lengthMs;
    m_rate = rate;
    m_requested.reset();
    m_picture = {};
    m_startMs.reset();
    m_endMs.reset();
    m_dragging.reset();
    m_snapSpan.reset();
    m_previewMs.reset();
    m_following = true;
    SyncScale();
    m_zoom.Fit();
    ZoomChanged();
}

void TWaveformView::SetPreviewPosition(std::optional<std::uint32_t> ms)
{
    // Only a preview starting (none before, one now) turns following back on; later ticks of the
    // same preview leave a hand scroll in force.
    if (ms && !m_previewMs)
        m_following = true;
    m_previewMs = ms;
    ShowPlayLine();
}

std::optional<std::uint32_t> TWaveformView::PlayLineMs() const
{
    if (m_previewMs)
        return m_previewMs;
    // m_positionMs is called only when set; calling an empty std::function would throw.
    if (m_positionMs)
        return m_positionMs();
    return std::nullopt;
}

void TWaveformView::ShowPlayLine()
{
    // Fitted, the whole file is in view, so nothing pages; update runs in every case so the line
    // is redrawn on each tick.
    if (const std::optional<std::uint32_t> ms = PlayLineMs();
        ms && m_following && m_peaks && !m_zoom.Fitted()) {
        const std::int64_t frame = MsToFrame(*ms);
        const int x = m_zoom.PixelOf(frame);
        if (x < 0 || x >= m_zoom.Width()) {
            m_zoom.ScrollTo(frame);
            ZoomChanged();
        }
    }
    update();
}

void TWaveformView::TakeSpanPeaks(const TWaveformSpanPeaks::TPeaks& peaks)
{
    // A Picture result is kept whatever its span; PaintZoomed uses it only when its span equals
    // the one WantedSpan gives now, so a stale picture is never drawn over the wrong frames.
    if (peaks.kind == TWaveformSpanPeaks::TKind::Picture) {
        m_picture = peaks;
        update();
        return;
    }
    // A Samples result answers a Shift-drag; one for any span but the last requested belongs to an
    // earlier mouse position and is dropped.
    if (!m_snapSpan || peaks.span != *m_snapSpan)
        return;
    m_snapSpan.reset();
    // The snap falls back to the dropped millisecond when QuietestMillisecond finds none.
    // MarkerReleased follows only if the mouse is already up, the case in which mouseReleaseEvent
    // held it back.
    const std::uint32_t dropped = FrameToMs(m_snapCentre);
    emit MarkerDragged(m_snapMarker,
        QuietestMillisecond(peaks.low, peaks.span.firstFrame, m_rate, m_snapCentre, dropped, m_lengthMs)
            .value_or(dropped));
    if (!m_dragging)
        emit MarkerReleased();
}

void TWaveformView::SetCutPoints(std::uint32_t startMs, std::uint32_t endMs)
{
    m_startMs = startMs;
    m_endMs = endMs;
    update();
}

void TWaveformView::ZoomAroundMs(std::uint32_t ms, double factor)
{
    if (!m_peaks)
        return;
    // SyncScale first, so a zoom from the fitted state starts from the track bar's present scale.
    SyncScale();
    m_following = true;
    m_zoom.ZoomAround(MsToFrame(ms), factor);
    ZoomChanged();
}

void TWaveformView::Fit()
{
    m_following = true;
    m_zoom.Fit();
    ZoomChanged();
}

bool TWaveformView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_trackBar && event->type() == QEvent::Paint)
        update();
    // Returning false lets the track bar still handle its own paint; the view only adds a repaint
    // of itself.
    return false;
}

int TWaveformView::SlotLeft() const
{
    // The view and the track bar share a parent, so the difference of their x values maps one into
    // the other; the track bar's left margin plus 1 then reaches slot pixel 0.
    return m_trackBar.x() - x() + m_trackBar.MarginLeft() + 1;
}

void TWaveformView::SyncScale()
{
    // SlotColumnToMs at column 1 is the milliseconds one slot pixel covers; times rate / 1000
    // gives frames per pixel. Example: 120 values over a 601-pixel slot give 100 ms a pixel, which
    // at 44100 frames a second is 4410 frames a pixel.
    const double msPerPixel = SlotColumnToMs(1, m_trackBar.Min(), m_trackBar.Max(), m_trackBar.SlotWidth());
    m_zoom.SetFit(msPerPixel * m_rate / 1000, m_trackBar.SlotWidth());
}

void TWaveformView::ZoomChanged()
{
    const bool zoomed = m_peaks && !m_zoom.Fitted();
    if (zoomed) {
        // Blocked so these programmatic changes never reach the valueChanged lambda, which would
        // count them as a hand scroll and stop following.
        const QSignalBlocker quiet(m_scrollBar);
        const double perPixel = m_zoom.FramesPerPixel();
        // The range counts the pixel offsets of the strip's left edge. Example: 441000 frames at
        // 441 frames a pixel is 1000 pixels; with a 400-pixel strip the range is 0 to 600, the
        // page step 400 and the single step 50.
        const auto last = static_cast<double>(m_zoom.ExtentFrames()) / perPixel - m_zoom.Width();
        m_scrollBar->setRange(0, static_cast<int>(std::clamp(std::ceil(last), 0.0, double(INT_MAX))));
        m_scrollBar->setPageStep(m_zoom.Width());
        m_scrollBar->setSingleStep(std::max(1, m_zoom.Width() / PanPartsPerStrip));
        m_scrollBar->setValue(static_cast<int>(std::llround(m_zoom.FirstFrame() / perPixel)));
    }
    m_scrollBar->setVisible(zoomed);
    // A picture is asked for only when the wanted span differs from the last request, so repeated
    // calls with an unchanged view send nothing.
    if (const std::optional<TWaveformSpanPeaks::TSpan> span = WantedSpan();
        span && m_spanPeaks && span != m_requested) {
        m_spanPeaks->Request(TWaveformSpanPeaks::TKind::Picture, *span);
        m_requested = span;
    }
    update();
}

void TWaveformView::resizeEvent(QResizeEvent*)
{
    const int height = m_scrollBar->sizeHint().height();
    // The scroll bar sits above the bottom border, exactly as wide as the slot, so its pixels line
    // up with the zoomed columns.
    m_scrollBar->setGeometry(SlotLeft(), this->height() - 1 - height, m_trackBar.SlotWidth(), height);
    if (m_peaks) {
        SyncScale();
        ZoomChanged();
    }
}

std::optional<TWaveformSpanPeaks::TSpan> TWaveformView::WantedSpan() const
{
    if (!m_peaks || m_zoom.Fitted() || m_rate <= 0)
        return std::nullopt;
    const std::size_t buckets = TWaveformPeaks::MaxBuckets;
    // A span is wanted only once a pixel covers fewer frames than one whole-file bucket holds (the
    // file's frames divided by MaxBuckets); the span runs from the first visible frame to the
    // frame past the last column, with one picture column per view pixel.
    if (m_zoom.FramesPerPixel() >= MsToFrame(m_lengthMs) / static_cast<double>(buckets))
        return std::nullopt;
    const std::int64_t first = m_zoom.FirstFrame();
    return TWaveformSpanPeaks::TSpan { first, m_zoom.FrameAt(m_zoom.Width()) - first,
        static_cast<std::size_t>(m_zoom.Width()) };
}

std::int64_t TWaveformView::MsToFrame(std::uint32_t ms) const
{
    return MillisecondFrame(ms, m_rate);
}

std::uint32_t TWaveformView::FrameToMs(std::int64_t frame) const
{
    if (m_rate <= 0)
        return 0;
    // Rounds to the nearest millisecond and clamps to [0, m_lengthMs], so frames before the file
    // or past its end map to its ends. Example: frame 22050 at 44100 frames a second is 500 ms.
    const auto ms = std::llround(static_cast<double>(frame) * 1000 / m_rate);
    return static_cast<std::uint32_t>(std::clamp<long long>(ms, 0, m_lengthMs));
}

int TWaveformView::MsToX(std::uint32_t ms) const
{
    return SlotLeft() + m_zoom.PixelOf(MsToFrame(ms));
}

int TWaveformView::MarkerX(TMarker marker) const
{
    const bool start = marker == TMarker::Start;
    // Fitted, the handle stands on the slider's drawn pixel so it matches the track bar exactly;
    // zoomed, it comes from the cut time. Without a cut time the result is INT_MIN / 2, far from
    // any x, so distance tests fail without std::abs overflowing.
    if (m_zoom.Fitted())
        return SlotLeft() + m_trackBar.GetSliderPosition(start ? SliderNumber_1 : SliderNumber_2);
    const std::optional<std::uint32_t> ms = start ? m_startMs : m_endMs;
    return ms ? MsToX(*ms) : INT_MIN / 2;
}

void TWaveformView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_peaks)
        return;
    const int x = static_cast<int>(event->position().x());
    // The nearer handle within reach, the end when they stand together (a
    // start dragged right on it can only move left).
    std::optional<TMarker> near;
    int nearest = MarkerReach + 1;
    // Only a strictly smaller distance replaces the candidate, so End, tried first, keeps a tie;
    // starting nearest at MarkerReach + 1 admits distances up to MarkerReach.
    for (const TMarker marker : { TMarker::End, TMarker::Start }) {
        const int distance = std::abs(MarkerX(marker) - x);
        if (distance < nearest) {
            near = marker;
            nearest = distance;
        }
    }
    if (near) {
        m_dragging = near;
        return;
    }
    // Away from the handles a click is a seek: fitted, as a slot pixel clamped into the slot;
    // zoomed, as the millisecond of the clamped column.
    const int pixel = x - SlotLeft();
    if (m_zoom.Fitted())
        emit Clicked(std::clamp(pixel, 0, m_trackBar.SlotWidth() - 1));
    else
        emit ClickedAtMs(FrameToMs(m_zoom.FrameAt(std::clamp(pixel, 0, m_zoom.Width() - 1))));
}

void TWaveformView::mouseMoveEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (m_dragging) {
        DragMarkerTo(x, event->modifiers() & Qt::ShiftModifier);
        return;
    }
    // The same MarkerReach test as mousePressEvent, so the cursor shows whether a press here would
    // take a handle.
    const bool overHandle = m_peaks
        && (std::abs(MarkerX(TMarker::Start) - x) <= MarkerReach
            || std::abs(MarkerX(TMarker::End) - x) <= MarkerReach);
    setCursor(overHandle ? Qt::SizeHorCursor : Qt::PointingHandCursor);
}

void TWaveformView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    // The last position is applied before m_dragging is cleared, because DragMarkerTo dereferences
    // it.
    DragMarkerTo(static_cast<int>(event->position().x()), event->modifiers() & Qt::ShiftModifier);
    m_dragging.reset();
    // A snap still on its way ends the drag when it arrives.
    if (!m_snapSpan)
        emit MarkerReleased();
}

void TWaveformView::DragMarkerTo(int x, bool snap)
{
    // The column is clamped into the strip and the frame into the file, so a drag past either end
    // pins the point to 0 or to the length.
    const int pixel = std::clamp(x - SlotLeft(), 0, m_zoom.Width() - 1);
    const std::int64_t frame = std::clamp<std::int64_t>(m_zoom.FrameAt(pixel), 0, MsToFrame(m_lengthMs));
    // Without Shift, or with no decoder, the point follows the mouse and any pending snap is
    // cancelled, so its late result is dropped.
    if (!snap || !m_spanPeaks) {
        m_snapSpan.reset();
        emit MarkerDragged(*m_dragging, FrameToMs(frame));
        return;
    }
    // Every millisecond within reach of the one the frame rounds to.
    const std::int64_t reach = MsToFrame(SnapReachMs + 1) + 1;
    const std::int64_t from = std::max<std::int64_t>(frame - reach, 0);
    // The span holds reach frames either side of frame plus the frame itself, 2 × reach + 1 in
    // all, cut at frame 0, with one sample per column.
    const TWaveformSpanPeaks::TSpan span { from, frame + reach + 1 - from,
        static_cast<std::size_t>(frame + reach + 1 - from) };
    // The same span is already on its way, so a move that lands on the same frame asks for nothing
    // new.
    if (m_snapSpan == span)
        return;
    m_snapSpan = span;
    // Marker and centre are stored with the span because a release may clear m_dragging before the
    // result arrives.
    m_snapMarker = *m_dragging;
    m_snapCentre = frame;
    m_spanPeaks->Request(TWaveformSpanPeaks::TKind::Samples, span);
}

void TWaveformView::wheelEvent(QWheelEvent* event)
{
    if (!m_peaks) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    // Vertical motion wins; a wheel or touchpad that moves only horizontally uses x.
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    if (event->modifiers() & Qt::ControlModifier) {
        SyncScale();
        m_following = true;
        m_zoom.ZoomAt(
            static_cast<int>(event->position().x()) - SlotLeft(), std::pow(NotchFactor, notches / 120.0));
        ZoomChanged();
    } else if (!m_zoom.Fitted()) {
        ScrolledByHand();
        // Example: with a 400-pixel strip one notch of 120 gives −120 × 400 / 8 / 120 = −50.
        m_zoom.ScrollBy(-static_cast<std::int64_t>(notches) * m_zoom.Width() / PanPartsPerStrip / 120);
        ZoomChanged();
    } else {
        // Fitted there is nothing to pan, so the event is ignored and can reach the parent.
        event->ignore();
        return;
    }
    event->accept();
}
