#pragma once
// How long the files of a join last: the joiner page lists each file with its
// length, and zelvora-cli foresees the mix's length before it writes.

#include <string>
#include <vector>

// Opens path as the join does and gives its length in seconds; a length the
// engine cannot tell counts as 0, so the file still joins. Throws
// OpenAudioStream's AppError, which names the file, when it cannot be opened.
double FileSeconds(const std::string& path);
// The sum of FileSeconds over files, each opened in turn; throws as
// FileSeconds for the first that cannot be opened.
double FilesSeconds(const std::vector<std::string>& files);
