#pragma once

#include "cli_options.h"

// Measures the round trip from the output to the source and stores it by the
// source's name; prints "延迟 N ms". Throws AppError, storing nothing, when
// the source does not hear the clicks.
int RunCalibrate(const TCalibrateOptions& options);
