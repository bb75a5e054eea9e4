#pragma once
// A job step the engine refused: its message ends in the engine's code, as
// "无法创建混音流，合并失败(41)", and the error keeps the code.

#include <string>

// Throws AppError with text followed by "(code)".
[[noreturn]] void FailWithCode(const std::string& text, int code);
// FailWithCode with the engine's last error on this thread.
[[noreturn]] void FailWithEngineError(const std::string& text);
