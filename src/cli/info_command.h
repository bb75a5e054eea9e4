#pragma once

#include "cli_options.h"

// Prints length_ms, rate, channels and format of the source, and the
// loudness of the segment (the whole source by default), one per line.
// Needs an initialised engine. Returns the exit code; throws AppError.
int RunInfo(const TInfoOptions& options);
