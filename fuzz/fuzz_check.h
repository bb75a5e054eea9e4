#pragma once
// A property a fuzz target expects of the code under test.

#include <string>

// Aborts with what when holds is false, so libFuzzer keeps the input and
// the replay test fails.
void FuzzCheck(bool holds, const std::string& what);
