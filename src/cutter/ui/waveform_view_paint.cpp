// The waveform view's picture: the time ruler, the whole file fitted to the
// strip or the zoomed span, the cut range in its colour, the play line, the
// handles and the band marking the visible span.
#include "cutter/ui/waveform_view.h"

#include "controls/multi_slider_trackbar.h"
#include "cutter/time_ruler.h"
#include "cutter/ui/source_time_scale.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

// WaveColor draws the columns inside the cut range and WaveOutsideColor those outside it;
// PositionColor is the play line, MarkerColor the handles, SpanColor the visible-span band.
const QColor WaveColor(58, 110, 165);
const QColor WaveOutsideColor(150, 160, 175);
const QColor PositionColor(210, 40, 40);
const QColor MarkerColor(20, 120, 60);
const QColor SpanColor(230, 150, 30);

// The flag atop each handle is FlagSize wide and FlagSize + 2 tall.
constexpr int FlagSize = 7;
// The ruler's labels: their size, their room beyond the text, and the
// ticks' length.
constexpr int RulerFontPixels = 10;
constexpr int RulerLabelSpace = 10;
constexpr int RulerTick = 4;
// The band marking the visible span, above the scroll bar.
constexpr int SpanBandHeight = 3;

} // namespace

void TWaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Background and border are drawn even without peaks, so a missing source shows an empty
    // framed strip.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(m_trackBar.BarBorderColor());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_peaks)
        return;
    // Run on every paint, and eventFilter turns each track bar paint into one here, so the fitted
    // scale always follows the track bar's present range and slot.
    SyncScale();
    QRect inside = rect().adjusted(1, 1, -1, -1);
    const QRect strip(inside.left(), inside.top(), inside.width(), RulerHeight());
    PaintRuler(painter, strip);
    // The wave area starts below the ruler; zoomed, it also ends above the scroll bar so the
    // columns do not run under it.
    inside.setTop(strip.bottom() + 1);
    if (m_zoom.Fitted()) {
        PaintFitted(painter, inside);
    } else {
        inside.setBottom(m_scrollBar->y() - 1);
        PaintZoomed(painter, inside);
    }
    // Handles are painted last so they stay above the wave and the play line.
    PaintMarkers(painter, inside);
}

void TWaveformView::PaintFitted(QPainter& painter, const QRect& inside)
{
    const int left = SlotLeft();
    const int slotWidth = m_trackBar.SlotWidth();
    const int min = m_trackBar.Min();
    const int max = m_trackBar.Max();
    const int first = left + m_trackBar.GetSliderPosition(SliderNumber_1);
    const int last = left + m_trackBar.GetSliderPosition(SliderNumber_2);
    // Shading covers both sliders' pixels inclusive, and only when slider 2 stands right of slider
    // 1.
    if (last > first)
        painter.fillRect(
            QRect(first, inside.top(), last - first + 1, inside.height()), m_trackBar.RangeColor());

    const std::vector<std::uint16_t> peaks = m_peaks->Peaks();
    const double mid = inside.center().y() + 0.5;
    const double halfHeight = inside.height() / 2.0 - 1;
    if (!peaks.empty() && m_lengthMs > 0) {
        // Each slot column takes the loudest bucket of its millisecond range, so short peaks
        // survive. Example: 6000 buckets over 60000 ms is 0.1 a ms; a column covering 50 to 100 ms
        // reads buckets 5 to 9 (from 5, to ceil(10) = 10).
        const double bucketsPerMs = static_cast<double>(peaks.size()) / m_lengthMs;
        // The loop runs to slotWidth inclusive, the pixel after the slot's last, where a slider at
        // Max may stand; it breaks once a column starts past the last bucket.
        for (int column = 0; column <= slotWidth; ++column) {
            const auto from
                = static_cast<std::size_t>(SlotColumnToMs(column, min, max, slotWidth) * bucketsPerMs);
            if (from >= peaks.size())
                break;
            const auto to = std::clamp(static_cast<std::size_t>(std::ceil(
                                           SlotColumnToMs(column + 1, min, max, slotWidth) * bucketsPerMs)),
                from + 1, peaks.size());
            const std::uint16_t peak = *std::max_element(peaks.begin() + from, peaks.begin() + to);
            // Peaks scale against 32768 to half the area's height; the 0.5 floor keeps a silent
            // column as a visible dot.
            const double reach = std::max(0.5, peak / 32768.0 * halfHeight);
            const int x = left + column;
            painter.setPen(x >= first && x <= last ? WaveColor : WaveOutsideColor);
            painter.drawLine(QPointF(x + 0.5, mid - reach), QPointF(x + 0.5, mid + reach));
        }
    }

    // A preview is placed by its time through MsToX; otherwise the line stands exactly where the
    // main slider is drawn.
    const int position
        = m_previewMs ? MsToX(*m_previewMs) : left + m_trackBar.GetSliderPosition(SliderNumber_Main);
    painter.setPen(PositionColor);
    painter.drawLine(position, inside.top(), position, inside.bottom());
}

void TWaveformView::PaintZoomed(QPainter& painter, const QRect& inside)
{
    const int left = SlotLeft();
    const int width = m_zoom.Width();
    // Handles off the strip clamp to one pixel beyond either edge, so the shading still covers the
    // visible part of the cut; a missing point sits at left − 1, which leaves no shading.
    const int first = m_startMs ? std::clamp(MsToX(*m_startMs), left - 1, left + width) : left - 1;
    const int last = m_endMs ? std::clamp(MsToX(*m_endMs), left - 1, left + width) : left - 1;
    if (last > first)
        painter.fillRect(
            QRect(first, inside.top(), last - first + 1, inside.height()), m_trackBar.RangeColor());

    // The span's own peaks once they are those of this view; the whole-file
    // ones, as a band around the middle, until then or when they suffice.
    const std::optional<TWaveformSpanPeaks::TSpan> wanted = WantedSpan();
    const bool own = wanted && m_picture.span == *wanted;
    // With the view's own picture the whole-file peaks are not fetched at all.
    const std::vector<std::uint16_t> peaks = own ? std::vector<std::uint16_t> {} : m_peaks->Peaks();
    const std::int64_t length = MsToFrame(m_lengthMs);
    const double mid = inside.center().y() + 0.5;
    const double halfHeight = inside.height() / 2.0 - 1;
    const auto y = [&](int value) { return mid - value / 32768.0 * halfHeight; };
    int previousLow = 0, previousHigh = 0;
    for (int column = 0; column < width; ++column) {
        const std::int64_t from = m_zoom.FrameAt(column);
        if (from >= length)
            break;
        int low = 0, high = 0;
        if (own) {
            low = m_picture.low[static_cast<std::size_t>(column)];
            high = m_picture.high[static_cast<std::size_t>(column)];
        } else if (!peaks.empty()) {
            const auto bucketOf = [&](std::int64_t frame) {
                // Buckets map linearly onto frames. Example: 1000 buckets over 480000 frames put
                // frame 96000 in bucket 200.
                return static_cast<std::size_t>(frame * static_cast<std::int64_t>(peaks.size()) / length);
            };
            // begin is capped at the last bucket and end kept above begin, so every column reads
            // at least one bucket; whole-file peaks are magnitudes, so low mirrors high.
            const std::size_t begin = std::min(bucketOf(from), peaks.size() - 1);
            const std::size_t end = std::clamp(bucketOf(m_zoom.FrameAt(column + 1)), begin + 1, peaks.size());
            high = *std::max_element(peaks.begin() + begin, peaks.begin() + end);
            low = -high;
        }
        // Each column reaches its neighbour's, so that at a sample or a few
        // to a pixel the samples draw as a line.
        if (column > 0 && own) {
            // Stretching towards the previous column's unstretched values, saved below, joins
            // neighbours without letting the stretch carry on from column to column.
            low = std::min(low, previousHigh);
            high = std::max(high, previousLow);
        }
        previousLow = own ? m_picture.low[static_cast<std::size_t>(column)] : low;
        previousHigh = own ? m_picture.high[static_cast<std::size_t>(column)] : high;
        const int x = left + column;
        painter.setPen(x >= first && x <= last ? WaveColor : WaveOutsideColor);
        // At least a pixel: a column of equal samples still shows.
        const double top = y(high);
        painter.drawLine(QPointF(x + 0.5, top), QPointF(x + 0.5, std::max(y(low), top + 1)));
    }

    if (const std::optional<std::uint32_t> playLine = PlayLineMs()) {
        const int position = MsToX(*playLine);
        // The play line is drawn only while it falls on the strip.
        if (position >= left && position < left + width) {
            painter.setPen(PositionColor);
            painter.drawLine(position, inside.top(), position, inside.bottom());
        }
    }

    // The visible span on the track bar's scale.
    const double fit = static_cast<double>(m_zoom.ExtentFrames()) / width;
    const auto spanLeft = static_cast<int>(m_zoom.FirstFrame() / fit);
    const auto spanRight = static_cast<int>(m_zoom.FrameAt(width) / fit);
    painter.fillRect(QRect(left + spanLeft, inside.bottom() - SpanBandHeight + 1,
                         std::max(2, spanRight - spanLeft), SpanBandHeight),
        SpanColor);
}

void TWaveformView::PaintMarkers(QPainter& painter, const QRect& inside)
{
    const int left = SlotLeft();
    // A slider at Max may stand on the pixel after the slot's last.
    const int right = left + m_zoom.Width();
    for (const TMarker marker : { TMarker::Start, TMarker::End }) {
        const int x = MarkerX(marker);
        // Handles outside [left, right] are skipped, among them the INT_MIN / 2 of a missing
        // point.
        if (x < left || x > right)
            continue;
        painter.setPen(MarkerColor);
        painter.drawLine(x, inside.top(), x, inside.bottom());
        // Antialiasing only for the flag; it is switched off after, so the next handle's line
        // draws without it.
        painter.setRenderHint(QPainter::Antialiasing);
        // A flag at the top, pointing into the segment.
        const int towards = marker == TMarker::Start ? FlagSize : -FlagSize;
        const QPointF flag[] = { QPointF(x + 0.5, inside.top()), QPointF(x + 0.5 + towards, inside.top()),
            QPointF(x + 0.5, inside.top() + FlagSize + 2) };
        painter.setBrush(MarkerColor);
        painter.drawPolygon(flag, 3);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

int TWaveformView::RulerHeight() const
{
    QFont small = font();
    small.setPixelSize(RulerFontPixels);
    // One line of the 10-pixel ruler font plus 2 pixels; paintEvent lays out the ruler strip with
    // this height.
    return QFontMetrics(small).height() + 2;
}

void TWaveformView::PaintRuler(QPainter& painter, const QRect& strip)
{
    painter.fillRect(strip, palette().color(QPalette::Window));
    painter.setPen(m_trackBar.BarBorderColor());
    painter.drawLine(strip.bottomLeft(), strip.bottomRight());
    if (m_rate <= 0 || m_lengthMs == 0)
        return;
    QFont small = font();
    small.setPixelSize(RulerFontPixels);
    painter.setFont(small);
    const QFontMetrics metrics(small);
    const int wholeGap = metrics.horizontalAdvance(QStringLiteral("00:00")) + RulerLabelSpace;
    const int fractionGap = metrics.horizontalAdvance(QStringLiteral("00:00.000")) + RulerLabelSpace;
    const double msPerPixel = m_zoom.FramesPerPixel() * 1000 / m_rate;
    // Milliseconds per pixel, with the widths of a whole-second label and a label with
    // milliseconds, let RulerStepMs choose a step whose labels fit.
    const std::uint32_t step = RulerStepMs(msPerPixel, wholeGap, fractionGap);
    const int left = SlotLeft();
    const int right = left + m_zoom.Width();
    const std::uint32_t firstMs = FrameToMs(m_zoom.FirstFrame());
    const std::uint32_t lastMs = FrameToMs(m_zoom.FrameAt(m_zoom.Width()));
    painter.setPen(palette().color(QPalette::WindowText));
    // firstMs rounded up to a multiple of step, in 64 bits so ms += step cannot wrap near the
    // 32-bit limit. Example: firstMs 1234 with step 500 gives 1500.
    const std::uint64_t from = (std::uint64_t { firstMs } + step - 1) / step * step;
    for (std::uint64_t ms = from; ms <= lastMs; ms += step) {
        const int x = MsToX(static_cast<std::uint32_t>(ms));
        // A tick whose x falls off the strip is skipped.
        if (x < left || x > right)
            continue;
        painter.drawLine(x, strip.bottom() - RulerTick, x, strip.bottom());
        const QString label = QString::fromStdString(RulerLabel(static_cast<std::uint32_t>(ms), step));
        // A label that would run past the strip's end is left out; its
        // tick still shows.
        if (x + 2 + metrics.horizontalAdvance(label) <= strip.right())
            painter.drawText(QPoint(x + 2, strip.top() + 1 + metrics.ascent()), label);
    }
}
