#include "cutter/ui/cut_point_edits.h"

#include "base/time_text.h"
#include "controls/multi_slider_trackbar.h"
#include "controls/spin_button.h"
#include "cutter/cut_points.h"
#include "cutter/cutter.h"
#include "cutter/ui/source_time_scale.h"
#include "jobs/player.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <exception>

namespace {

// The point as the user left it: a digit place left blank reads as a blank.
std::string PointText(const QLineEdit& edit)
{
    return edit.displayText().replace(QLatin1Char('_'), QLatin1Char(' ')).toStdString();
}

std::uint32_t ReadPoint(const QLineEdit& edit)
{
    return TimeTextToMs(PointText(edit));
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

std::pair<std::uint32_t, std::uint32_t> TCutPointEdits::Read() const
{
    const std::uint32_t start = ReadPoint(m_start);
    return { start, ReadPoint(m_end) };
}

void TCutPointEdits::FitMask(std::uint32_t longestMs)
{
    const int digits = PointMinuteDigits(longestMs);
    if (digits == m_minuteDigits)
        return;
    m_minuteDigits = digits;
    const QString mask = QString(digits, QLatin1Char('0')) + QStringLiteral(":00.000;_");
    for (QLineEdit* edit : { &m_start, &m_end }) {
        // The text refitted to the new mask means nothing; cleared, the
        // points set next always count as changed.
        const QSignalBlocker silent(edit);
        edit->setInputMask(mask);
        edit->clear();
    }
}

QString TCutPointEdits::FitToMask(const std::string& timeText) const
{
    const int minuteDigits = static_cast<int>(timeText.size()) - 7;
    return QString(std::max(0, m_minuteDigits - minuteDigits), QLatin1Char('0'))
        + QString::fromStdString(timeText);
}

void TCutPointEdits::Set(QLineEdit* edit, std::uint32_t ms)
{
    edit->setText(FitToMask(MsToTimeText(ms)));
}

void TCutPointEdits::TakePosition(QLineEdit* edit)
{
    if (m_source)
        Set(edit, m_source->PositionMs());
}

void TCutPointEdits::Step(QLineEdit* edit, TSpinButton* spin, bool up)
{
    std::uint32_t t = 0;
    try {
        t = ReadPoint(*edit);
    } catch (...) {
        spin->Release();
        throw;
    }
    // Without a source there is no length to step up to: the point stays.
    Set(edit, StepPointMs(t, up, m_source ? m_source->LengthMs() : t));
}

bool TCutPointEdits::RangeSliderDragging() const
{
    return m_bar.IsSliderDragging(SliderNumber_1) || m_bar.IsSliderDragging(SliderNumber_2);
}

std::uint32_t& TCutPointEdits::Accepted(const QLineEdit* edit)
{
    return m_accepted[edit == &m_start ? 0 : 1];
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> TCutPointEdits::Pictured() const
{
    std::pair<std::uint32_t, std::uint32_t> points;
    try {
        points = Read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The track bar keeps its sliders in order: a typed start after the end
    // would take the end's slider along, and the waveform grey out.
    if (!PointsInOrder(points.first, points.second) && (m_start.isModified() || m_end.isModified()))
        return std::nullopt;
    return points;
}

void TCutPointEdits::MoveSlider(QLineEdit* edit, TSliderNumber slider)
{
    std::uint32_t t = 0;
    try {
        t = ReadPoint(*edit);
    } catch (const std::exception&) {
        return;
    }
    if (!edit->isModified())
        Accepted(edit) = t;
    if (RangeSliderDragging())
        return;
    const QLineEdit& other = edit == &m_start ? m_end : m_start;
    std::uint32_t otherMs = 0;
    try {
        otherMs = ReadPoint(other);
    } catch (const std::exception&) {
        otherMs = m_accepted[edit == &m_start ? 1 : 0];
    }
    const bool inOrder = edit == &m_start ? PointsInOrder(t, otherMs) : PointsInOrder(otherMs, t);
    if (!inOrder && (edit->isModified() || other.isModified()))
        return;
    m_bar.SetSliderPosition(slider, m_bar.ValueToPixel(MsToSliderValue(t)));
}

void TCutPointEdits::FollowSlider(QLineEdit* edit, TSliderNumber slider)
{
    if (!RangeSliderDragging())
        return;
    Set(edit, SliderValueToMs(m_bar.PixelToValue(m_bar.GetSliderPosition(slider))));
}

void TCutPointEdits::Commit(QLineEdit* edit)
{
    const QString filled = edit->displayText().replace(QLatin1Char('_'), QLatin1Char('0'));
    // A point the program wrote stands as it is (a drag may leave the two
    // equal); only its blanks are filled.
    if (!edit->isModified()) {
        if (filled != edit->displayText())
            edit->setText(filled);
        return;
    }
    std::uint32_t t = 0;
    try {
        t = TimeTextToMs(filled.toStdString());
    } catch (const std::exception&) {
        Set(edit, Accepted(edit));
        return;
    }
    if (!m_source) {
        Set(edit, t);
        return;
    }
    const bool start = edit == &m_start;
    QLineEdit& other = start ? m_end : m_start;
    std::uint32_t otherMs = Accepted(&other);
    try {
        otherMs = ReadPoint(other);
    } catch (const std::exception&) {
    }
    const std::optional<std::uint32_t> committed = CommitPointMs(t, start, otherMs, m_source->LengthMs());
    if (committed) {
        Set(edit, *committed);
        return;
    }
    // Back first, so the message stands over points the markers show; the
    // message is the one the preview and the cut show for the same points.
    Set(edit, Accepted(edit));
    const std::uint32_t clamped = std::min(t, m_source->LengthMs());
    TCutter::CutPointsInOrder(start ? clamped : otherMs, start ? otherMs : clamped);
}

void TCutPointEdits::Drag(QLineEdit* edit, std::uint32_t ms)
{
    if (!m_source)
        return;
    const std::uint32_t length = m_source->LengthMs();
    const bool start = edit == &m_start;
    // An other point being typed holds nothing back.
    std::uint32_t other = start ? length : 0;
    try {
        other = ReadPoint(start ? m_end : m_start);
    } catch (const std::exception&) {
    }
    Set(edit, DragPointMs(ms, start, other, length));
}
