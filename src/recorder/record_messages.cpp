/*
 * Fills the recorder's translated templates through Tr; LatencyText rounds to whole milliseconds,
 * so 0.0424 s becomes 42.
 */
#include "recorder/record_messages.h"

#include "base/translation.h"

#include <cmath>

std::string LatencyText(double seconds)
{
    return Tr("延迟 %s ms", std::to_string(std::lround(seconds * 1000)));
}

std::string RecordErrorText(const std::string& message, int code)
{
    return Tr("%s\n(错误代码: %s)", message, std::to_string(code));
}
