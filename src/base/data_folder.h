#pragma once
// Where the running program and its shipped data (equalizer presets, help
// pages, the catalogue) live.

#include <string>

// The folder of the running executable, with a trailing '/'.
std::string ProgramFolder();
// With a trailing '/': share/zelvora/ beside the executable's bin folder when
// the program is installed, else the executable's own folder (a build tree,
// where the data is copied next to the programs).
std::string DataFolder();
