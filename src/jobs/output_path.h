#pragma once
// The rules every job's choice of output file shares. Each page keeps its
// own order of steps and its own texts around them. GUI thread only (they
// may ask through the dialogs service).

#include <string>
#include <vector>

// Without leading and trailing blanks and control characters.
std::string TrimBlanks(const std::string& text);
// folder, a '/' unless it ends in one, and name as given.
std::string JoinOutputPath(const std::string& folder, const std::string& name);
// A job reads its inputs while it writes its output: the same file would be
// destroyed. False, after the program's message, when path is one of
// inputs (through any link or path).
bool OutputIsNoInput(const std::string& path, const std::vector<std::string>& inputs);
// True when nothing is at path, or the user answers the overwrite question
// (No is its default) with Yes.
bool ConfirmOverwrite(const std::string& path);
