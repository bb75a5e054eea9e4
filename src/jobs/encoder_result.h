#pragma once
// The one judge of an encoder's work, for every job that writes through one.
// An encoder can exit 0 and still leave nothing usable (no file, an empty
// one, a stub): the finished file is checked before it replaces anything.

#include <string>

// Throws AppError with the encode-failure message and the engine's code
// unless the encoder finished cleanly (finished is encodeStop's result;
// errorCode the engine's error then) and file exists, is not empty and opens
// with the program's decoder at a length within 50 ms of expectedSeconds.
// The length is the cheap one of the program's frame index, not a full
// decode.
void CheckEncoderResult(bool finished, int errorCode, const std::string& file, double expectedSeconds);
