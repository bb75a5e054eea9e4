/*
 * Shows a preview's position on the waveform and in the time label from a 100 ms timer of its own.
 * Meanwhile the whole-file timer is stopped. Start keeps the finder, and each Tick looks the
 * player up again. Once the player is gone or has stopped, Tick stops the timer, clears the play
 * line and calls showSource.
 */
#include "cutter/ui/preview_play_line.h"

#include "base/time_text.h"
#include "cutter/ui/waveform_view.h"
#include "jobs/player.h"

#include <QLabel>
#include <optional>

namespace {

// Often enough for the line to move smoothly at the finer zoom levels.
constexpr int TickMs = 100;

} // namespace

TPreviewPlayLine::TPreviewPlayLine(
    TWaveformView& wave, QLabel& lbCurrentTime, QTimer& timerMain, std::function<void()> showSource)
    : m_wave(wave)
    , m_label(lbCurrentTime)
    , m_timerMain(timerMain)
    , m_showSource(std::move(showSource))
{
    m_timer.setInterval(TickMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
}

void TPreviewPlayLine::Start(PlayerFinder find)
{
    const TPlayer* player = find();
    if (!player || !player->Playing())
        return;
    m_find = std::move(find);
    // Stopped so its ticks do not overwrite the label with the source's position.
    m_timerMain.stop();
    m_timer.start();
    // An immediate tick, so the line shows without waiting the first 100 ms.
    Tick();
}

void TPreviewPlayLine::Tick()
{
    const TPlayer* player = m_find ? m_find() : nullptr;
    if (!player || !player->Playing()) {
        m_timer.stop();
        m_find = nullptr;
        m_wave.SetPreviewPosition(std::nullopt);
        m_showSource();
        return;
    }
    const std::uint32_t ms = player->PositionMs();
    m_label.setText(QString::fromStdString(MsToTimeText(ms)));
    m_wave.SetPreviewPosition(ms);
}
