#include "recorder/record_messages.h"

#include <cmath>

std::string LatencyText(double seconds)
{
    return "延迟 " + std::to_string(std::lround(seconds * 1000)) + " ms";
}

std::string RecordErrorText(const std::string& message, int code)
{
    return message + "\n(错误代码: " + std::to_string(code) + ")";
}
