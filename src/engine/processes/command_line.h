#pragma once
// The command lines the program hands around as one string, split into the
// argument vector a program is started with. Pure computation; any thread.

#include <string>
#include <vector>

namespace zv::engine {

// Splits a command line into words as a POSIX shell would split plain words
// and double-quoted strings; nothing is expanded or executed.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

} // namespace zv::engine
