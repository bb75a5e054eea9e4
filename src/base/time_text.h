#pragma once
// The program's time texts: points as mm:ss.zzz (three or more minute digits
// from 100 minutes on), durations as mm:ss or hh:mm:ss.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::string MsToTimeText(std::uint32_t ms);
// Reads a point text: the minutes are everything before the last seven
// characters, then two digits of seconds, a separator, three digits of
// milliseconds. The separators are not examined and seconds above 59 are
// accepted ("00:75.000" is 75000 ms). Throws AppError when a part is empty
// or not all decimal digits (an edit still holding blanks) or when the
// result does not fit 32 bits.
std::uint32_t TimeTextToMs(const std::string& text);
// Reads a time as users type it: "m:s", "m:s.z", "s" or "s.z", blanks around
// it ignored. Any number of digits in minutes and seconds ("90" is 01:30.000),
// seconds below 60 after minutes, one to three digits of a second's fraction
// ("1:05.5" is 01:05.500). None for anything else, or beyond 32 bits.
std::optional<std::uint32_t> TypedTimeToMs(std::string_view text);
// What the user is told of a typed time that does not read.
std::string TypedTimeRefusal(const std::string& typed);

std::string SecondsToTimeText(std::int32_t seconds);
// Decimal seconds with "." as the point ("1.5" -> 1500), truncated to whole
// ms; 0 when the text is not such a number or is out of range.
std::uint32_t SecondsTextToMs(const std::string& text);
