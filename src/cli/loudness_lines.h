#pragma once

#include "cli_options.h"

#include <ostream>

// Prints loudness_lufs and true_peak_dbtp of the options' segment ("-inf"
// for silence or a segment shorter than a loudness block). Throws AppError
// when the source cannot be measured.
void PrintLoudness(const TInfoOptions& options, std::ostream& out);
