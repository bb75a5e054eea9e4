#pragma once
// A recording (or a calibration) that could not start, with the text the
// window shows. With a caption it is a warning box of that caption (the
// backing track's problems); without one, an error box.

#include "base/app_error.h"

#include <string>

class TRecordError : public AppError {
public:
    TRecordError(const std::string& text, int engineCode, std::string caption = {});
    const std::string& Caption() const { return m_caption; }

private:
    std::string m_caption;
};
