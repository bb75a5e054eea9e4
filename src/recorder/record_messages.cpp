#include "recorder/record_messages.h"

std::string RecordErrorText(const std::string& message, int code)
{
    return message + "\n(错误代码: " + std::to_string(code) + ")";
}
