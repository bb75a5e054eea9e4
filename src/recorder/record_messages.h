#pragma once
// The recorder's texts, shared by the window and zelvora-cli.

#include "base/translation.h"

#include <string>

// For Tr().
inline constexpr const char* RecordInitFailedText
    = N_("录音设备初始化失败，您可能没有安装声卡或没有启用任何录音设备。");
inline constexpr const char* NoRecordSourceText = N_("找不到录音设备，无法进行录音！");

// A failure of the recording hardware: the message, a line feed and
// "(错误代码: N)" with the engine's code.
std::string RecordErrorText(const std::string& message, int code);

// A round trip from the output to an input as it is shown: "延迟 42 ms".
std::string LatencyText(double seconds);
