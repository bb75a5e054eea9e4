#pragma once

#include "cli_options.h"

// Joins as the joiner page does, then prints the written path. Needs an
// initialised engine. Returns the exit code: 0 only when the output was
// written completely. Throws AppError.
int RunJoin(const TJoinOptions& options);
