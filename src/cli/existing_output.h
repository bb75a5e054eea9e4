#pragma once

#include <string>

// Refuses an output that already exists (a dangling link included) unless
// the command was given --force; throws AppError naming the file.
void RefuseExistingOutput(const std::string& output, bool force);
