#pragma once
// The version CMake's project() gives: the window's title and About page,
// both programs' --version, the package, the man pages and the software
// centre's release.

inline constexpr const char* ProgramVersion = ZV_VERSION;
