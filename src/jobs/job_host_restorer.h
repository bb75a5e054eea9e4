#pragma once
// Gives the job host back as it was however a job ends: enables the windows
// and hides the progress. Its own failures are dropped so they cannot hide the
// job's error.

#include "jobs/job_host.h"

class TJobHostRestorer {
public:
    explicit TJobHostRestorer(TJobHost& host)
        : m_host(host)
    {
    }
    ~TJobHostRestorer()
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
    TJobHostRestorer(const TJobHostRestorer&) = delete;
    TJobHostRestorer& operator=(const TJobHostRestorer&) = delete;

private:
    TJobHost& m_host;
};
