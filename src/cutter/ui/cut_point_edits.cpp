#include "cutter/ui/cut_point_edits.h"

#include "base/app_error.h"
#include "base/time_text.h"
#include "controls/multi_slider_trackbar.h"
#include "controls/spin_button.h"
#include "cutter/ui/source_time_scale.h"
#include "jobs/player.h"

#include <QLineEdit>
#include <algorithm>

namespace {

using TPoint = TCutPoints::TPoint;

std::size_t Index(TPoint point)
{
    return point == TPoint::Start ? 0 : 1;
}

TSliderNumber Slider(TPoint point)
{
    return point == TPoint::Start ? SliderNumber_1 : SliderNumber_2;
}

} // namespace

TCutPointEdits::TCutPointEdits(const std::unique_ptr<TPlayer>& source, QLineEdit& edtStartPoint,
    QLineEdit& edtEndPoint, TMultiSliderTrackbar& trackBarSource)
    : m_source(source)
    , m_start(edtStartPoint)
    , m_end(edtEndPoint)
    , m_bar(trackBarSource)
{
}

QLineEdit& TCutPointEdits::Edit(TPoint point) const
{
    return point == TPoint::Start ? m_start : m_end;
}

void TCutPointEdits::Read(TPoint point)
{
    const std::string text = Edit(point).text().toStdString();
    if (const std::optional<std::uint32_t> ms = TypedTimeToMs(text)) {
        m_points = m_points.With(point, *ms);
        m_unreadable[Index(point)].reset();
    } else {
        m_unreadable[Index(point)] = text;
    }
}

TCutPoints TCutPointEdits::Points() const
{
    for (const std::optional<std::string>& unreadable : m_unreadable)
        if (unreadable)
            throw AppError(TypedTimeRefusal(*unreadable));
    return m_points;
}

TCutPoints TCutPointEdits::Held() const
{
    TCutPoints points = m_points;
    for (const TPoint point : { TPoint::Start, TPoint::End })
        if (m_unreadable[Index(point)])
            points = points.With(point, m_accepted.At(point));
    return points;
}

void TCutPointEdits::Set(const TCutPoints& points)
{
    Set(TPoint::Start, points.StartMs);
    Set(TPoint::End, points.EndMs);
}

void TCutPointEdits::Set(TPoint point, std::uint32_t ms)
{
    // Kept before the text is written: the same text again is no change to
    // the edit, and tells nobody.
    m_points = m_points.With(point, ms);
    m_accepted = m_accepted.With(point, ms);
    m_unreadable[Index(point)].reset();
    Edit(point).setText(Padded(MsToTimeText(ms)));
}

void TCutPointEdits::FitMinuteDigits(std::uint32_t longestMs)
{
    m_minuteDigits = PointMinuteDigits(longestMs);
}

QString TCutPointEdits::Padded(const std::string& timeText) const
{
    const int minuteDigits = static_cast<int>(timeText.size()) - 7;
    return QString(std::max(0, m_minuteDigits - minuteDigits), QLatin1Char('0'))
        + QString::fromStdString(timeText);
}

void TCutPointEdits::TakePosition(TPoint point)
{
    if (m_source)
        Set(point, m_source->PositionMs());
}

void TCutPointEdits::Step(TPoint point, TSpinButton& spin, bool up)
{
    if (const std::optional<std::string> unreadable = m_unreadable[Index(point)]) {
        spin.Release();
        Revert(point);
        throw AppError(TypedTimeRefusal(*unreadable));
    }
    // Without a source there is no length to step up to: the point stays.
    const std::uint32_t length = m_source ? m_source->LengthMs() : m_points.At(point);
    Set(point, m_points.Stepped(point, up, length).At(point));
}

bool TCutPointEdits::RangeSliderDragging() const
{
    return m_bar.IsSliderDragging(SliderNumber_1) || m_bar.IsSliderDragging(SliderNumber_2);
}

void TCutPointEdits::TextChanged(TPoint point)
{
    Read(point);
    if (m_unreadable[Index(point)])
        return;
    if (!Edit(point).isModified())
        m_accepted = m_accepted.With(point, m_points.At(point));
    MoveSlider(point);
}

void TCutPointEdits::MoveSlider(TPoint point)
{
    if (m_unreadable[Index(point)] || RangeSliderDragging())
        return;
    const TCutPoints held = Held();
    if (held.Fault() && (m_start.isModified() || m_end.isModified()))
        return;
    m_bar.SetSliderPosition(Slider(point), m_bar.ValueToPixel(MsToSliderValue(held.At(point))));
}

std::optional<TCutPoints> TCutPointEdits::Pictured() const
{
    if (m_unreadable[0] || m_unreadable[1])
        return std::nullopt;
    // The track bar keeps its sliders in order: a typed start after the end
    // would take the end's slider along, and the waveform grey out.
    if (m_points.Fault() && (m_start.isModified() || m_end.isModified()))
        return std::nullopt;
    return m_points;
}

void TCutPointEdits::FollowSlider(TPoint point)
{
    if (!RangeSliderDragging())
        return;
    const int value = m_bar.PixelToValue(m_bar.GetSliderPosition(Slider(point)));
    // The bar counts half seconds: its last step may lie up to 250 ms either
    // side of the source's end, which the bar's end stands for.
    if (!m_source)
        Set(point, SliderValueToMs(value));
    else if (value >= m_bar.Max())
        Set(point, m_source->LengthMs());
    else
        Set(point, std::min(SliderValueToMs(value), m_source->LengthMs()));
}

std::optional<std::string> TCutPointEdits::Commit(TPoint point)
{
    // A point the program wrote stands as it is (a drag may leave the two
    // equal).
    if (!Edit(point).isModified())
        return std::nullopt;
    if (const std::optional<std::string> unreadable = m_unreadable[Index(point)]) {
        Revert(point);
        return TypedTimeRefusal(*unreadable);
    }
    const std::uint32_t ms = m_points.At(point);
    if (!m_source) {
        Set(point, ms);
        return std::nullopt;
    }
    const std::uint32_t length = m_source->LengthMs();
    const TCutPoints committed = Held().Committed(point, ms, length);
    const std::optional<TCutPointsFault> fault = committed.Fault();
    // A refused point goes back first, so that the page tells the fault over
    // points the markers show.
    Set(point, (fault ? m_accepted : committed).At(point));
    if (fault)
        return CutPointsFaultText(*fault, length);
    return std::nullopt;
}

void TCutPointEdits::Drag(TPoint point, std::uint32_t ms)
{
    if (!m_source)
        return;
    const std::uint32_t length = m_source->LengthMs();
    TCutPoints points = m_points;
    // An other point being typed holds nothing back.
    if (point == TPoint::Start && m_unreadable[Index(TPoint::End)])
        points.EndMs = length;
    else if (point == TPoint::End && m_unreadable[Index(TPoint::Start)])
        points.StartMs = 0;
    Set(point, points.Dragged(point, ms, length).At(point));
}
