#include "cutter/ui/waveform_view.h"

#include "controls/multi_slider_trackbar.h"
#include "cutter/ui/source_time_scale.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

const QColor WaveColor(58, 110, 165);
const QColor WaveOutsideColor(150, 160, 175);
const QColor PositionColor(210, 40, 40);

} // namespace

TWaveformView::TWaveformView(TMultiSliderTrackbar& trackBar, QWidget* parent)
    : QWidget(parent)
    , m_trackBar(trackBar)
{
    // Slider moves repaint the track bar; the shading and the position follow.
    m_trackBar.installEventFilter(this);
    setCursor(Qt::PointingHandCursor);
}

void TWaveformView::SetPeaks(std::unique_ptr<TWaveformPeaks> peaks, std::uint32_t lengthMs)
{
    m_peaks = std::move(peaks);
    m_lengthMs = lengthMs;
    update();
}

bool TWaveformView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_trackBar && event->type() == QEvent::Paint)
        update();
    return false;
}

int TWaveformView::SlotLeft() const
{
    return m_trackBar.x() - x() + m_trackBar.MarginLeft() + 1;
}

void TWaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(m_trackBar.BarBorderColor());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_peaks)
        return;

    const int left = SlotLeft();
    const int slotWidth = m_trackBar.SlotWidth();
    const int min = m_trackBar.Min();
    const int max = m_trackBar.Max();
    const int first = left + m_trackBar.GetSliderPosition(SliderNumber_1);
    const int last = left + m_trackBar.GetSliderPosition(SliderNumber_2);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    if (last > first)
        painter.fillRect(
            QRect(first, inside.top(), last - first + 1, inside.height()), m_trackBar.RangeColor());

    const std::vector<std::uint16_t> peaks = m_peaks->Peaks();
    const double mid = inside.center().y() + 0.5;
    const double halfHeight = inside.height() / 2.0 - 1;
    if (!peaks.empty() && m_lengthMs > 0) {
        const double bucketsPerMs = static_cast<double>(peaks.size()) / m_lengthMs;
        for (int column = 0; column <= slotWidth; ++column) {
            const auto from
                = static_cast<std::size_t>(SlotColumnToMs(column, min, max, slotWidth) * bucketsPerMs);
            if (from >= peaks.size())
                break;
            const auto to = std::clamp(static_cast<std::size_t>(std::ceil(
                                           SlotColumnToMs(column + 1, min, max, slotWidth) * bucketsPerMs)),
                from + 1, peaks.size());
            const std::uint16_t peak = *std::max_element(peaks.begin() + from, peaks.begin() + to);
            const double reach = std::max(0.5, peak / 32768.0 * halfHeight);
            const int x = left + column;
            painter.setPen(x >= first && x <= last ? WaveColor : WaveOutsideColor);
            painter.drawLine(QPointF(x + 0.5, mid - reach), QPointF(x + 0.5, mid + reach));
        }
    }

    const int position = left + m_trackBar.GetSliderPosition(SliderNumber_Main);
    painter.setPen(PositionColor);
    painter.drawLine(position, inside.top(), position, inside.bottom());
}

void TWaveformView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_peaks)
        return;
    const int pixel = static_cast<int>(event->position().x()) - SlotLeft();
    emit Clicked(std::clamp(pixel, 0, m_trackBar.SlotWidth() - 1));
}
