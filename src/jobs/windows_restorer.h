#pragma once
// Gives the windows back however a job ends: enables them and hides the
// progress window. Its own failures are dropped so they cannot hide the
// job's error.

#include "jobs/job_host.h"

class TWindowsRestorer {
public:
    explicit TWindowsRestorer(TJobHost& host)
        : m_host(host)
    {
    }
    ~TWindowsRestorer()
    {
        try {
            m_host.EnableWindows();
        } catch (...) {
        }
        try {
            m_host.HideProgress();
        } catch (...) {
        }
    }
    TWindowsRestorer(const TWindowsRestorer&) = delete;
    TWindowsRestorer& operator=(const TWindowsRestorer&) = delete;

private:
    TJobHost& m_host;
};
