#include "joiner/ui/mix_preview.h"

#include "base/app_error.h"
#include "base/error_report.h"
#include "joiner/joinner_player.h"

#include <optional>

TMixPreview::TMixPreview(TJoinnerPlayer& player, PostToGui post, std::function<void()> ended)
    : m_player(player)
    , m_post(std::move(post))
    , m_ended(std::move(ended))
{
}

void TMixPreview::Start(const TJoinTask& task)
{
    // The last mix goes first, and with it an end of it still being told:
    // an end it posted is then known by its older number.
    m_player.Stop();
    m_player.OnEnd = EndNotifier(++m_run);
    m_player.Setup(task);
    m_player.Play();
}

void TMixPreview::Stop()
{
    m_player.Stop();
    ++m_run;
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
    m_ended();
    // A later file that could not be opened ended the mix early.
    if (const std::optional<AppError> error = m_player.TakeSourceError())
        ShowErrorReport(error->what());
}
