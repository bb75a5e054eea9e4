#pragma once
// The name the joiner proposes for a mix when none was typed.

#include <string>
#include <vector>

// The files' names without folder and extension joined by "_", plus ".mp3".
// A joined name of 120 units or more is cut to its first 60, counting a
// non-ASCII character as 2 units (as a double-byte code page did) and never
// cutting one in half.
std::string JoinOutputName(const std::vector<std::string>& files);
