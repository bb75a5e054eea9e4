/*
 * Stores the engine's code beside the message that runtime_error keeps.
 */
#include "base/app_error.h"

AppError::AppError(const std::string& text, int engineCode)
    : std::runtime_error(text)
    , m_engineCode(engineCode)
{
}
