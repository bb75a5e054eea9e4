/*
 * Throws AppError with the code appended without a space: "text" and 41 give "text(41)".
 */
#include "base/engine_failure.h"

#include "base/app_error.h"
#include "engine/engine.h"

void FailWithCode(const std::string& text, int code)
{
    throw AppError(text + "(" + std::to_string(code) + ")", code);
}

void FailWithEngineError(const std::string& text)
{
    FailWithCode(text, zv::engine::lastError());
}
