#pragma once
// The join as the joiner page runs it: the windows wait and the progress
// window shows while the join writes, the completion question comes after it
// closes and before the windows are given back, and the progress moves by
// whole percentages.
//
// Threads: GUI thread only; the join's progress comes on it too.

#include "joiner/join_task.h"

#include <string>

class TJobHost;
class TJoinnerJoin;

class TJoinRunner {
public:
    // joiner and host outlive this.
    TJoinRunner(TJoinnerJoin& joiner, TJobHost& host);
    TJoinRunner(const TJoinRunner&) = delete;
    TJoinRunner& operator=(const TJoinRunner&) = delete;

    // Joins the task into output at bitrate kbit/s, closes the progress
    // window, then offers to show the file. Throws AppError when the join
    // fails; the windows are back then and nothing is asked.
    void Run(const TJoinTask& task, const std::string& output, int bitrate);
    // seconds of mix written so far of totalSeconds listed; services the
    // interface when the whole percentage shown changes, and at least every
    // ServiceEverySeconds of mix (a few tens of milliseconds of work), so
    // the window answers also where the percentage stands still: no listed
    // length (0), or a mix running past it.
    void ShowProgress(double seconds, double totalSeconds);

private:
    TJoinnerJoin& m_joiner;
    TJobHost& m_host;
    static constexpr double ServiceEverySeconds = 2;
    double m_servicedAt = 0; // seconds of mix when the interface was last serviced
};
