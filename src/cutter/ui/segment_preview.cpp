/*
 * Plays a segment preview on a player the page owns and maps between the slider's steps and
 * milliseconds inside the cut points. Play starts PlayRange from the thumb's step, and each timer
 * tick calls ShowProgress, which maps the player's position back to a step. Press, drag and
 * release let the user place the thumb. The timer is stopped during a drag, and the release seeks
 * to the thumb's step.
 */
#include "cutter/ui/segment_preview.h"

#include "base/ui/widget_text.h"
#include "jobs/player.h"

#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <cmath>
#include <utility>

namespace {

int RoundHalfEven(double value)
{
    // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

TSegmentPreview::TSegmentPreview(const std::unique_ptr<TPlayer>& player, QSlider& trackBarSeg,
    QPushButton& btnSegPlay, QTimer& timerSeg, PointsReader readPoints)
    : m_player(player)
    , m_thumb(trackBarSeg)
    , m_button(btnSegPlay)
    , m_timer(timerSeg)
    , m_readPoints(std::move(readPoints))
{
    m_thumb.setToolTip(QTr("片段试听的进度。拖动滑块选择从片段的哪里开始试听，试听时拖动则跳到那里"));
}

std::uint32_t TSegmentPreview::ThumbMs(const TCutPoints& points) const
{
    // For points 10000 to 40000 with the thumb at 15 of 30: 10000 + trunc(15 / 30 * 30000) =
    // 25000.
    return points.StartMs
        + static_cast<std::uint32_t>(std::trunc(
            static_cast<double>(m_thumb.value()) / m_thumb.maximum() * (points.EndMs - points.StartMs)));
}

void TSegmentPreview::Play(const TCutPoints& points)
{
    std::uint32_t from = points.StartMs;
    if (m_thumb.maximum() > 0) {
        from = ThumbMs(points);
        // A thumb at its last step gives EndMs itself, so the thumb goes back to 0 and nothing
        // plays.
        if (from >= points.EndMs) {
            m_thumb.setValue(0);
            Stop();
            return;
        }
    }
    m_button.setText(QTr("停止"));
    m_timer.start();
    m_player->PlayRange(points.StartMs, points.EndMs, from);
}

void TSegmentPreview::Stop()
{
    if (!m_player || !m_player->Playing())
        return;
    m_player->Pause();
    m_button.setText(QTr("片段试听"));
    m_timer.stop();
    m_thumb.setValue(0);
    m_player->RemoveRangeSync();
}

void TSegmentPreview::ShowProgress()
{
    if (!m_player) {
        m_timer.stop();
        return;
    }
    const std::uint32_t rangeStart = m_player->RangeStart();
    const std::uint32_t rangeLength = m_player->RangeLength();
    const std::uint32_t position = m_player->PositionMs();
    if (rangeLength > 0) {
        // A position before the range start counts as 0. For a range starting at 10000 that is
        // 30000 long, position 25000 and maximum 30: 15000 / 30000 * 30 = step 15.
        const std::uint32_t relative = position < rangeStart ? 0 : position - rangeStart;
        m_thumb.setValue(RoundHalfEven(static_cast<double>(relative) / rangeLength * m_thumb.maximum()));
    }
}

void TSegmentPreview::PlaceThumb(double x)
{
    // The thumb's centre travels 7 pixels in from either end.
    const int range = m_thumb.maximum() - m_thumb.minimum();
    // For a 214-pixel slider with range 0 to 30, x = 107 gives (100 / 200) * 30 = step 15.
    m_thumb.setValue(RoundHalfEven((x - 7) / (m_thumb.width() - 14) * range + m_thumb.minimum()));
}

void TSegmentPreview::PressThumb(double x)
{
    // Stopped so progress ticks do not pull the thumb away from the mouse.
    m_timer.stop();
    m_dragging = true;
    PlaceThumb(x);
}

void TSegmentPreview::DragThumb(double x, bool leftDown)
{
    if (leftDown && m_dragging)
        PlaceThumb(x);
}

void TSegmentPreview::ReleaseThumb()
{
    m_dragging = false;
    if (!m_player)
        return;
    const TCutPoints points = m_readPoints();
    if (points.Fault()) {
        m_thumb.setValue(0);
        return;
    }
    const int max = m_thumb.maximum();
    if (max <= 0)
        return;
    // A thumb released at its last step stops the preview rather than seeking to the range's end.
    if (m_thumb.value() == max) {
        Stop();
        return;
    }
    const std::uint32_t from = ThumbMs(points);
    // Compared with the player's range end, which can differ from the points just read if they
    // were retyped.
    if (from >= m_player->RangeEnd()) {
        Stop();
        return;
    }
    m_player->SeekMs(from);
    // The timer resumes only while playing; when paused, the thumb stays where it was dropped for
    // the next Play.
    if (m_player->Playing())
        m_timer.start();
}
