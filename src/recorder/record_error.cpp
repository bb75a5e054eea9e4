/*
 * Keeps the optional warning caption beside AppError's text and engine code.
 */
#include "recorder/record_error.h"

#include <utility>

TRecordError::TRecordError(const std::string& text, int engineCode, std::string caption)
    : AppError(text, engineCode)
    , m_caption(std::move(caption))
{
}
