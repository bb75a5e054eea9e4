#pragma once
// Files whose container promises more than they hold, or nothing at all:
// what a cut-off download or a file written to a pipe looks like.

#include <string>

namespace zvtest {

// An M4A (AAC) of the WAV, its index up front, cut off after keepFraction of
// its bytes: the container still states the whole length.
void makeCutOffM4a(const std::string& wav, const std::string& m4a, double keepFraction);
// A FLAC of the WAV written as to a pipe: its header gives no length.
void makeUnknownLengthFlac(const std::string& wav, const std::string& flac);

} // namespace zvtest
