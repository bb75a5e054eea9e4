#include "joiner/join_runner.h"

#include "jobs/job_host.h"
#include "joiner/joinner_join.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

// Counts how often the interface is serviced; nothing else shows.
class CountingHost : public TJobHost {
public:
    void SetProgress(int percent) override { m_progress = percent; }
    int GetProgress() const override { return m_progress; }
    void SetTexts(const std::string&, const std::string&) override { }
    void ShowProgress() override { }
    void HideProgress() override { }
    void DisableWindows() override { }
    void EnableWindows() override { }
    void ProcessEvents() override { ++serviced; }
    bool AskShowFile(const std::string&, const std::string&) override { return false; }
    void ShowFile(const std::string&) override { }

    int serviced = 0;

private:
    int m_progress = 0;
};

struct JoinRunnerTest : ::testing::Test {
    TJoinnerJoin joiner;
    CountingHost host;
    TJoinRunner runner { joiner, host };
};

TEST_F(JoinRunnerTest, TheProgressIsServicedOnlyWhenTheShownPercentageChanges)
{
    const std::pair<double, int> steps[]
        = { { 0.05, 0 }, { 2.55, 25 }, { 2.59, 25 }, { 12, 100 }, { 13, 100 } };
    for (const auto& [seconds, percent] : steps) {
        runner.ShowProgress(seconds, 10);
        EXPECT_EQ(host.GetProgress(), percent) << seconds;
    }
    EXPECT_EQ(host.serviced, 2);
}

// Files of unknown length list as 0 s: the percentage never moves, and the
// window must still answer while the join runs.
TEST_F(JoinRunnerTest, WithNoListedLengthTheProgressStillServicesTheWindow)
{
    for (const double seconds : { 0.5, 1.5, 3.0, 4.0, 5.5 })
        runner.ShowProgress(seconds, 0);
    EXPECT_EQ(host.GetProgress(), 0);
    EXPECT_EQ(host.serviced, 2) << "at 3 and 5.5 s of mix";
}

} // namespace
