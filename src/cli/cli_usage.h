#pragma once
// What zelvora-cli says about its own command line.

#include <string>

// The text --help prints.
std::string UsageText();
// The reminder shown with a usage error.
std::string ShortUsageText();
