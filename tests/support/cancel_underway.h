#pragma once
// Cancels a running cut or join as a user would, once its progress window
// shows a percentage: first the encoder (the job's lame) is stopped, so it
// takes no data and cannot finish its file, then cancel runs (a click on
// Cancel, or Esc). The job must end without waiting for the encoder. For
// tests of widgets only: it needs Qt, which the support library does not
// link.

#include "jobs/ui/cutter_progress_form.h"
#include "support/command.h"

#include <QTimer>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

namespace zvtest {

class CancelUnderway {
public:
    using Clock = std::chrono::steady_clock;

    CancelUnderway(TCutterProgressForm& progress, int percent, std::function<void()> cancel)
    {
        // Runs whenever the job services the window.
        QObject::connect(&m_poll, &QTimer::timeout, [this, &progress, percent, cancel = std::move(cancel)] {
            if (!progress.isVisible() || progress.GetProgress() < percent)
                return;
            m_poll.stop();
            const int encoder = childRunning("lame");
            encoderStopped = encoder > 0 && ::kill(encoder, SIGSTOP) == 0;
            cancel();
            cancelledAt = Clock::now();
            cancelledAtPercent = progress.GetProgress();
        });
        m_poll.start(1);
    }

    // How long the job took to end after the cancel; none without one.
    std::optional<double> SecondsToEnd() const
    {
        if (!cancelledAt)
            return std::nullopt;
        return std::chrono::duration<double>(Clock::now() - *cancelledAt).count();
    }

    bool encoderStopped = false;
    std::optional<Clock::time_point> cancelledAt;
    int cancelledAtPercent = -1;

private:
    QTimer m_poll;
};

} // namespace zvtest
