/*
 * Runs one join under a job host. Run locks the windows, opens the progress and gives the joiner a
 * callback that feeds ShowProgress. It turns the job's cancellation into CancelledError, and the
 * restorer gives the windows back however Run leaves. ShowProgress turns seconds into a truncated
 * percentage and services the host only when that changes or enough mix has passed.
 */
#include "joiner/join_runner.h"

#include "base/app_error.h"
#include "base/translation.h"
#include "jobs/job_host.h"
#include "jobs/job_host_restorer.h"
#include "joiner/joinner_join.h"

#include <algorithm>
#include <cmath>

TJoinRunner::TJoinRunner(TJoinnerJoin& joiner, TJobHost& host)
    : m_joiner(joiner)
    , m_host(host)
{
}

void TJoinRunner::Run(const TJoinTask& task, const std::string& output, int bitrate, double totalSeconds)
{
    const TJobHostRestorer restorer(m_host);
    m_host.DisableWindows();
    m_host.SetProgress(0);
    m_host.SetTexts(Tr("合并"), Tr("正在合并，请稍等……"));
    m_host.ShowProgress();

    // Reset for each run: a large value left from an earlier run would make seconds - m_servicedAt
    // negative and hold back servicing until the percentage moved.
    m_servicedAt = 0;
    m_joiner.OnProgress = [this, totalSeconds](double seconds) { ShowProgress(seconds, totalSeconds); };
    m_joiner.Bitrate = bitrate;
    m_joiner.Setup(task);
    try {
        m_joiner.Join(output);
    } catch (const TJobCancelled&) {
        throw CancelledError(Tr("合并已取消。"));
    }

    // Nothing stands behind the question.
    m_host.HideProgress();
    if (m_host.AskShowFile(Tr("合并完成"), CompletionQuestion(Tr("合并完成"), output)))
        m_host.ShowFile(output);
}

void TJoinRunner::ShowProgress(double seconds, double totalSeconds)
{
    // Past the listed length (a pause between files) the bar stays full
    // without servicing the interface on every block.
    const int percent = totalSeconds > 0
        ? static_cast<int>(std::clamp(std::trunc(seconds * 100 / totalSeconds), 0.0, 100.0))
        : 0;
    if (percent == m_host.GetProgress() && seconds - m_servicedAt < ServiceEverySeconds)
        return;
    m_servicedAt = seconds;
    m_host.SetProgress(percent);
    m_host.ProcessEvents();
}
