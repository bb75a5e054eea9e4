#pragma once
// Where the program's shipped data (equalizer presets, help pages) lives.

#include <string>

// With a trailing '/': share/zelvora/ beside the executable's bin folder when
// the program is installed, else the executable's own folder (a build tree,
// where the data is copied next to the programs).
std::string DataFolder();
