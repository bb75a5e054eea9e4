/*
 * Converts between millisecond counts and the program's time texts. MsToTimeText and TimeTextToMs
 * are the fixed mm:ss.zzz pair, TypedTimeToMs reads looser typed input, SecondsToTimeText formats
 * whole-second durations, and SecondsTextToMs reads decimal seconds by moving the point in the
 * text. The two clock-text readers share parseDigits. Every reader refuses results above 32 bits:
 * TimeTextToMs by throwing AppError, TypedTimeToMs by returning none and SecondsTextToMs by
 * returning 0.
 */
#include "base/time_text.h"

#include "base/app_error.h"
#include "base/translation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

[[noreturn]] void throwInvalid(const std::string& text)
{
    throw AppError(Tr("“%s”不是有效的时间", text));
}

// Saturates far above any 32-bit millisecond count, so overlong texts
// cannot wrap around into a valid time.
bool parseDigits(std::string_view digits, std::uint64_t& value)
{
    // value is at most this before it is multiplied by 10, so the multiplication cannot overflow.
    // Even a saturated minutes count times 60000 (6e16) still fits 64 bits, so the caller's 32-bit
    // check rejects it.
    constexpr std::uint64_t saturation = 1'000'000'000'000;
    if (digits.empty())
        return false;
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = std::min(value * 10 + static_cast<std::uint64_t>(c - '0'), saturation);
    }
    return true;
}

} // namespace

std::string MsToTimeText(std::uint32_t ms)
{
    const std::uint32_t s = ms / 1000;
    char text[32];
    // %.2u pads to at least two digits: 65432 ms gives 01:05.432, and 6000000 ms gives 100:00.000.
    std::snprintf(text, sizeof text, "%.2u:%.2u.%.3u", s / 60, s % 60, ms % 1000);
    return text;
}

std::uint32_t TimeTextToMs(const std::string& text)
{
    const std::string_view view(text);
    const std::size_t n = view.size();
    // Nine characters is the shortest text accepted, so the minutes part (everything but the last
    // seven) has at least two characters, and "1:05.000" is refused.
    if (n < 9)
        throwInvalid(text);
    std::uint64_t minutes = 0, seconds = 0, millis = 0;
    // For "01:05.432" (n = 9) the minutes are [0,2), the seconds [3,5) and the milliseconds [6,9);
    // positions 2 and 5 are skipped.
    if (!parseDigits(view.substr(0, n - 7), minutes) || !parseDigits(view.substr(n - 6, 2), seconds)
        || !parseDigits(view.substr(n - 3, 3), millis))
        throwInvalid(text);
    const std::uint64_t ms = minutes * 60000 + seconds * 1000 + millis;
    if (ms > std::numeric_limits<std::uint32_t>::max())
        throwInvalid(text);
    return static_cast<std::uint32_t>(ms);
}

std::optional<std::uint32_t> TypedTimeToMs(std::string_view text)
{
    // Empty or all-blank text gives none here, so the trimming below always finds a non-blank
    // character.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    const std::size_t colon = text.find(':');
    const std::string_view minutesText
        = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
    std::string_view rest = colon == std::string_view::npos ? text : text.substr(colon + 1);
    const std::size_t point = rest.find('.');
    const std::string_view fraction
        = point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
    // With no point, substr(0, npos) keeps the whole rest.
    rest = rest.substr(0, point);
    std::uint64_t minutes = 0, seconds = 0, millis = 0;
    // Minutes are read only when there is a colon. An empty part on either side of it fails
    // parseDigits, so ":5" and "5:" give none.
    if ((colon != std::string_view::npos && !parseDigits(minutesText, minutes))
        || !parseDigits(rest, seconds))
        return std::nullopt;
    // Without a colon the seconds may be any count: "90" is 90000 ms.
    if (colon != std::string_view::npos && seconds >= 60)
        return std::nullopt;
    if (point != std::string_view::npos) {
        // An empty fraction, as in "5.", fails parseDigits.
        if (fraction.size() > 3 || !parseDigits(fraction, millis))
            return std::nullopt;
        // Scales the fraction to milliseconds: "5" becomes 500 and "25" becomes 250.
        for (std::size_t digits = fraction.size(); digits < 3; ++digits)
            millis *= 10;
    }
    const std::uint64_t ms = minutes * 60000 + seconds * 1000 + millis;
    if (ms > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(ms);
}

std::string TypedTimeRefusal(const std::string& typed)
{
    return Tr("“%s”不是可以识别的时间。请输入“分:秒”或“秒”，秒后可带最多三位小数，例如 1:05、1:05.5、90 或 "
              "90.25。",
        typed);
}

std::string SecondsToTimeText(std::int32_t seconds)
{
    char text[32];
    // 3725 gives 01:02:05; below one hour, 125 gives 02:05.
    if (seconds / 3600 > 0)
        std::snprintf(
            text, sizeof text, "%.2d:%.2d:%.2d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%.2d:%.2d", seconds / 60, seconds % 60);
    return text;
}

std::uint32_t SecondsTextToMs(const std::string& text)
{
    // Empty or all-blank text reads as 0.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return 0;
    std::string_view number(text);
    number = number.substr(first, text.find_last_not_of(' ') + 1 - first);
    // std::from_chars takes no leading '+', so it is dropped first.
    if (number.front() == '+')
        number.remove_prefix(1);
    double seconds = 0;
    // from_chars ignores the locale, so "." is always the point; a comma or any trailing text
    // fails the end check.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(seconds))
        return 0;
    // The decimal point moves three places in the text itself: "4.071" as a
    // double is 4.07099…, which times 1000 would truncate to 4070 ms.
    const std::size_t e = number.find_first_of("eE");
    long long exponent = 0;
    // The exponent is read on its own so that three can be added to it below.
    if (e != std::string_view::npos) {
        const char* from = number.data() + e + 1;
        // Skipped for the same reason as the leading '+' above.
        if (*from == '+')
            ++from;
        const auto [stop, failure] = std::from_chars(from, number.data() + number.size(), exponent);
        // Only a zero can carry an exponent this large and stay finite.
        if (failure != std::errc() || stop != number.data() + number.size()
            || exponent > std::numeric_limits<long long>::max() - 3)
            return 0;
    }
    // Rebuilds the mantissa with the exponent raised by three: "4.071" becomes "4.071e3", read as
    // exactly 4071, and "1.5e2" becomes "1.5e5", which is 150000.
    const std::string scaled = std::string(number.substr(0, e)) + "e" + std::to_string(exponent + 3);
    double ms = 0;
    // A value that was finite can overflow once scaled: "1.7e308" becomes "1.7e311" and fails
    // here.
    if (std::from_chars(scaled.data(), scaled.data() + scaled.size(), ms).ec != std::errc())
        return 0;
    ms = std::trunc(ms);
    // Negative times, and times above 4294967295 ms, read as 0.
    if (ms < 0 || ms > std::numeric_limits<std::uint32_t>::max())
        return 0;
    return static_cast<std::uint32_t>(ms);
}
