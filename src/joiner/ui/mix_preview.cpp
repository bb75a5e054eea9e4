#include "joiner/ui/mix_preview.h"

#include "base/app_error.h"
#include "base/error_report.h"
#include "base/time_text.h"
#include "base/ui/widget_text.h"
#include "joiner/joinner_player.h"

#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

TMixPreview::TMixPreview(
    TJoinnerPlayer& player, QLabel& position, PostToGui post, std::function<void()> ended)
    : m_player(player)
    , m_post(std::move(post))
    , m_ended(std::move(ended))
    , m_position(position)
    , m_positionTimer(std::make_unique<QTimer>())
{
    m_positionTimer->setInterval(250);
    QObject::connect(m_positionTimer.get(), &QTimer::timeout, [this] { ShowPosition(); });
}

TMixPreview::~TMixPreview() = default;

void TMixPreview::Start(const TJoinTask& task, double listSeconds)
{
    // The last mix goes first, and with it an end of it still being told:
    // an end it posted is then known by its older number.
    m_player.Stop();
    HidePosition();
    m_player.OnEnd = EndNotifier(++m_run);
    m_player.Setup(task);
    m_player.Play();
    // Each file after the first starts Gap after its predecessor's end.
    m_mixSeconds = std::max(0.0, listSeconds + static_cast<double>(task.Files.size() - 1) * task.Gap);
    ShowPosition();
    m_positionTimer->start();
}

void TMixPreview::Stop()
{
    m_player.Stop();
    ++m_run;
    HidePosition();
}

void TMixPreview::ShowPosition()
{
    const double played = std::min(m_player.PositionSeconds(), m_mixSeconds);
    m_position.setText(QTr("正在试听 %s / %s", SecondsToTimeText(static_cast<std::int32_t>(played)),
        SecondsToTimeText(static_cast<std::int32_t>(std::lround(m_mixSeconds)))));
}

void TMixPreview::HidePosition()
{
    m_positionTimer->stop();
    m_position.clear();
}

std::function<void()> TMixPreview::EndNotifier(int run)
{
    return [this, run, post = m_post, alive = std::weak_ptr<bool>(m_alive)] {
        post([this, run, alive] {
            if (!alive.expired() && run == m_run)
                Ended();
        });
    };
}

void TMixPreview::Ended()
{
    HidePosition();
    m_ended();
    // A later file that could not be opened ended the mix early.
    if (const std::optional<AppError> error = m_player.TakeSourceError())
        ShowErrorReport(error->what());
}
