/*
 * Controls whole-file playback of the source on the page's player. It keeps the trackbar's main
 * slider, the time label and the play button's image in step. timerMain ticks ShowPlayerPosition
 * while playing. m_dragging, set between a press and its release, keeps MoveBy, SeekTo and
 * PlaceSlider from moving the slider under the mouse. The release seeks to where the slider was
 * dropped. Each method that uses the player returns early when there is none.
 */
#include "cutter/ui/source_playback.h"

#include "base/time_text.h"
#include "controls/multi_slider_trackbar.h"
#include "cutter/ui/source_time_scale.h"
#include "cutter/ui/widget_cutter_images.h"
#include "jobs/player.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

TSourcePlayback::TSourcePlayback(const std::unique_ptr<TPlayer>& player, TMultiSliderTrackbar& trackBarSource,
    QToolButton& btnSourcePlay, QLabel& lbCurrentTime, QTimer& timerMain)
    : m_player(player)
    , m_bar(trackBarSource)
    , m_button(btnSourcePlay)
    , m_label(lbCurrentTime)
    , m_timer(timerMain)
{
}

void TSourcePlayback::SetPlayImage(int index)
{
    m_button.setIcon(SourcePlayImage(index));
    // Index 1 is set while playing and 0 otherwise; it is stored on the button as well as shown.
    m_button.setProperty("ImageIndex", index);
}

void TSourcePlayback::Play()
{
    if (!m_player || m_player->Playing())
        return;
    SetPlayImage(1);
    m_timer.start();
    m_player->Play();
}

void TSourcePlayback::Pause()
{
    if (!m_player || !m_player->Playing())
        return;
    m_player->Pause();
    SetPlayImage(0);
    m_timer.stop();
    // Not the last tick's position: pinned, the position no longer runs on
    // with the sound still playing out.
    m_player->PinPosition();
    // Shows the pinned position straight away, because the timer that would have updated it is now
    // stopped.
    ShowPosition(m_player->PositionMs());
}

void TSourcePlayback::Rewind()
{
    if (!m_player)
        return;
    // Paused unconditionally, so Rewind also works on a player that has stopped.
    m_player->Pause();
    m_player->SeekMs(0);
    SetPlayImage(0);
    m_timer.stop();
    m_bar.SetSliderPosition(SliderNumber_Main, 0);
}

void TSourcePlayback::Ended()
{
    if (!m_player)
        return;
    // Not rewound: a stream that played to its end starts again from the
    // beginning.
    m_player->Pause();
    SetPlayImage(0);
    m_timer.stop();
    m_bar.SetSliderPosition(SliderNumber_Main, 0);
    m_label.setText(QString::fromStdString(MsToTimeText(0)));
}

void TSourcePlayback::ShowPlayerPosition()
{
    if (!m_player) {
        m_timer.stop();
        return;
    }
    ShowPosition(m_player->PositionMs());
}

void TSourcePlayback::ShowPosition(std::uint32_t ms)
{
    // Milliseconds go to a slider value, then to a pixel on the bar.
    m_bar.SetSliderPosition(SliderNumber_Main, m_bar.ValueToPixel(MsToSliderValue(ms)));
    m_label.setText(QString::fromStdString(MsToTimeText(ms)));
}

void TSourcePlayback::MoveBy(int deltaMs)
{
    if (!m_player || !m_bar.isEnabled() || m_dragging)
        return;
    m_player->MoveMs(deltaMs);
    ShowPosition(m_player->PositionMs());
}

void TSourcePlayback::SeekTo(std::uint32_t ms)
{
    if (!m_player || !m_bar.isEnabled() || m_dragging)
        return;
    m_player->SeekMs(ms);
    ShowPosition(m_player->PositionMs());
}

void TSourcePlayback::PlaceSlider()
{
    // Here the pixel is computed directly from the bar's range and slot width.
    if (m_player && !m_dragging)
        m_bar.SetSliderPosition(SliderNumber_Main,
            MsToSlotPixel(m_player->PositionMs(), m_bar.Min(), m_bar.Max(), m_bar.SlotWidth()));
}

std::uint32_t TSourcePlayback::SliderMs() const
{
    return SliderValueToMs(m_bar.PixelToValue(m_bar.GetSliderPosition(SliderNumber_Main)));
}

void TSourcePlayback::ClickSlot(int pixel)
{
    m_bar.SetSliderPosition(SliderNumber_Main, pixel);
    // A click on the slot acts as a press and an immediate release, so it seeks just as a drag
    // ending there would.
    PressSlider();
    ReleaseSlider();
}

void TSourcePlayback::PressSlider()
{
    m_timer.stop();
    m_dragging = true;
    DragSlider();
}

void TSourcePlayback::DragSlider()
{
    // While dragging, the label follows the slider rather than the player.
    if (m_dragging)
        m_label.setText(QString::fromStdString(MsToTimeText(SliderMs())));
}

void TSourcePlayback::ReleaseSlider()
{
    m_dragging = false;
    if (!m_player)
        return;
    // The target is read back from the slider's pixel, so it is only as fine as one pixel's share
    // of the time line.
    m_player->SeekMs(SliderMs());
    // Also while paused; the label then keeps the position sought.
    m_timer.start();
}
