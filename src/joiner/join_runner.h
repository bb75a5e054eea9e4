#pragma once
// A join under a job host, for the joiner page and zelvora-cli alike: the
// windows wait and the progress shows while the join writes, the completion
// question comes after the progress closes and before the windows are given
// back, and the progress moves by whole percentages.
//
// Threads: the host's; the join's progress comes on it too.

#include "joiner/join_task.h"

#include <string>

class TJobHost;
class TJoinnerJoin;

class TJoinRunner {
public:
    // joiner and host outlive this; the runner takes the joiner's OnProgress.
    TJoinRunner(TJoinnerJoin& joiner, TJobHost& host);
    TJoinRunner(const TJoinRunner&) = delete;
    TJoinRunner& operator=(const TJoinRunner&) = delete;

    // Joins the task into output at bitrate kbit/s, the progress counting
    // towards totalSeconds of mix (none shown for 0), closes the progress
    // window, then offers to show the file. Throws AppError when the join
    // fails, CancelledError when the host cancelled it; the windows are back
    // then and nothing is asked.
    void Run(const TJoinTask& task, const std::string& output, int bitrate, double totalSeconds);
    // seconds of mix written so far of totalSeconds; services the interface
    // when the whole percentage shown changes, and at least every
    // ServiceEverySeconds of mix (a few tens of milliseconds of work), so the
    // window answers, and an interrupt is seen, also where the percentage
    // stands still: no total, or a mix running past it.
    void ShowProgress(double seconds, double totalSeconds);

private:
    TJoinnerJoin& m_joiner;
    TJobHost& m_host;
    static constexpr double ServiceEverySeconds = 2;
    double m_servicedAt = 0; // seconds of mix when the interface was last serviced
};
