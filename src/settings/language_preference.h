#pragma once
// The language the user chose in the preferences, read before any window
// exists (the preferences store is made later, and writes its file when it
// goes).

#include <string>

// [MainForm] Language of the preferences file at iniPath: "zh", "en", or
// "auto" when it is missing or the file cannot be read.
std::string ReadLanguagePreference(const std::string& iniPath);
