/*
 * Checks the conversions between milliseconds and the time texts the program shows and reads.
 * MsToTimeText writes mm:ss.mmm with at least two minute digits, and TimeTextToMs reads that
 * layout back, throwing an AppError that quotes the text. TypedTimeToMs reads the looser forms a
 * user types and returns nothing when it refuses one. SecondsToTimeText formats whole seconds, and
 * SecondsTextToMs reads decimal seconds, giving 0 for anything it refuses.
 */
#include "base/app_error.h"
#include "base/time_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeText, MsToTimeText)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        { 0, "00:00.000" },
        { 61'001, "01:01.001" },
        { 59'999, "00:59.999" },
        { 99 * 60'000 + 59'999, "99:59.999" },
        { 100 * 60'000, "100:00.000" },
        { 4'294'967'295u, "71582:47.295" },
    };
    // The largest 32-bit value, 4294967295 ms, is 71582 minutes, 47 s and 295 ms, so minutes grow
    // past two digits instead of wrapping.
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(MsToTimeText(ms), text) << ms;
}

TEST(TimeText, TimeTextToMsReadsTheFixedPositions)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        { "00:00.000", 0 },
        { "01:01.001", 61'001 },
        { "00:75.000", 75'000 }, // seconds above 59 are accepted
        { "01x02y003", 62'003 }, // the separators are not examined
        { "99:99.999", 99 * 60'000 + 99'999 },
        { "100:00.000", 6'000'000 },
        { "71582:47.295", 4'294'967'295u },
        { "000001:00.000", 60'000 },
    };
    // Fields are placed by position counted from the end: three millisecond digits, two second
    // digits and any number of minute digits before them.
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(TimeTextToMs(text), ms) << text;
}

TEST(TimeText, LongMinuteTextsRoundTrip)
{
    // The round trips cover the step from 99:59.999 to 100:00.000, a large value and the 32-bit
    // top.
    for (std::uint32_t ms : { 0u, 5'999'999u, 6'000'000u, 123'456'789u, 4'294'967'295u })
        EXPECT_EQ(TimeTextToMs(MsToTimeText(ms)), ms) << ms;
}

TEST(TimeText, BadTextsThrowWithTheText)
{
    // The refusals cover fewer than two minute digits, non-digits in any field including signs and
    // a blank, a fourth millisecond digit, one past the 32-bit top, and a minute count too long to
    // read.
    for (const char* text : { "", "0:00.000", "__:__.___", "01:_1.000", "01:01.00_", "-1:00.000", "+1:00.000",
             " 1:00.000", "01:01.0001", "71582:47.296", "99999999999999999999:00.000" }) {
        try {
            TimeTextToMs(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const AppError& error) {
            EXPECT_EQ(error.what(), "“" + std::string(text) + "”不是有效的时间");
        }
    }
}

TEST(TimeText, TypedTimesReadAsUsersMeanThem)
{
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        { "1:5", 65'000 },
        { "90", 90'000 },
        { "1:05.5", 65'500 },
        { "0:0.05", 50 },
        { "2.005", 2'005 },
        { "01:30.000", 90'000 }, // as the edits show a point
        { "100:00.000", 6'000'000 },
        { " 1:05 ", 65'000 },
        { "0", 0 },
        { "71582:47.295", 4'294'967'295u },
        { "4294967.295", 4'294'967'295u },
        { "71582:47.296", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "abc", std::nullopt },
        { "1:5:7", std::nullopt },
        { "1:60", std::nullopt }, // seconds after minutes stay below a minute
        { "1:", std::nullopt },
        { ":5", std::nullopt },
        { "5.", std::nullopt },
        { ".5", std::nullopt },
        { "1.2345", std::nullopt }, // points are whole milliseconds
        { "1.5.3", std::nullopt },
        { "-1", std::nullopt },
        { "1,5", std::nullopt },
        { "1 :5", std::nullopt },
        { "1_:5_.___", std::nullopt },
    };
    // Accepted forms are seconds or minutes:seconds, each with an optional point and one to three
    // digits after it, with outer blanks trimmed; "0:0.05" is 50 ms because those digits are a
    // fraction.
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(TypedTimeToMs(text), ms) << '"' << text << '"';
}

TEST(TimeText, SecondsToTimeText)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        { 0, "00:00" },
        { 59, "00:59" },
        { 3599, "59:59" },
        { 3600, "01:00:00" },
        { 3661, "01:01:01" },
        { 100 * 3600, "100:00:00" },
    };
    // Hours are added from 3600 s on and written with at least two digits, so 3661 s is 01:01:01.
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SecondsToTimeText(seconds), text) << seconds;
}

TEST(TimeText, SecondsTextToMs)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        { "1.5", 1500 },
        { "0.5", 500 },
        { "20", 20'000 },
        { " 2.25 ", 2250 },
        { "+3", 3000 },
        { "0.0019", 1 },
        // Exact in decimal, not in binary: 4.071 x 1000 is 4070.99...
        { "4.071", 4071 },
        { "1.005", 1005 },
        { "2.5e-1", 250 },
        { "1E+1", 10'000 },
        { "", 0 },
        { "abc", 0 },
        { "1,5", 0 },
        { "1.5s", 0 },
        { "-1", 0 },
        { "nan", 0 },
        { "inf", 0 },
        { "1e10", 0 },
        { "+-1", 0 },
    };
    // Digits below a millisecond are dropped (0.0019 s gives 1 ms), yet 4.071 gives 4071; a sign,
    // an exponent and outer blanks are read, and text that is not a number, a negative value or
    // one too large gives 0.
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(SecondsTextToMs(text), ms) << '"' << text << '"';
}

} // namespace
