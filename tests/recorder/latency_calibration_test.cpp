#include "recorder/latency_calibration.h"

#include "base/app_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

// Clicks found where no round trip can have put them are refused with the
// reason, and nothing is returned to store. (The sound server cannot be made
// to deliver a click before it was played; the measured delays stand in.)
TEST(LatencyCalibrationTest, RoundTripsThatCannotBeAreRefusedWithTheReason)
{
    struct Case {
        std::string what;
        std::vector<double> delays;
        std::string reason;
    };
    const std::vector<Case> refused {
        { "negative", { -0.510, -0.511, -0.509, -0.510, -0.510 }, "-510 ms：声音不会在放出之前就被录到" },
        { "zero", { 0.0, 0.0, 0.0, 0.0 }, "0 ms：声音不会在放出之前就被录到" },
        { "too long", { 2.2, 2.2, 2.201, 2.2 }, "2200 ms，超过 2 秒" },
        { "disagreeing clicks", { 0.040, 0.041, 0.052, 0.040, 0.041 }, "相差 12 ms（最多可差 5 ms）" },
        { "nothing heard", {}, "没有在所选音源里听到校准的声音" },
        { "too few clicks heard", { 0.040, 0.041, 0.040 }, "没有在所选音源里听到校准的声音" },
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        try {
            TLatencyCalibration::CheckedRoundTrip(c.delays);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.reason));
            EXPECT_THAT(error.what(), HasSubstr("延迟没有保存"));
        }
    }
    EXPECT_DOUBLE_EQ(TLatencyCalibration::CheckedRoundTrip({ 0.043, 0.041, 0.042, 0.044, 0.042 }), 0.042);
}

} // namespace
