#pragma once

#include "cli_options.h"

// Records as the recorder window does, for the given length or until the
// user interrupts it (SIGINT, SIGTERM, SIGHUP), then prints the written
// path: an interrupt ends the recording early and still leaves a complete
// file. Needs an initialised engine, with the default output device when a
// backing track is to be heard. Returns the exit code: 0 only when the
// output was written completely. Throws AppError.
int RunRecord(const TRecordOptions& options);
