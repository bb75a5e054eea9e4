/*
 * Prints the failed property to standard error and aborts the process.
 */
#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

void FuzzCheck(bool holds, const std::string& what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what.c_str());
    std::abort();
}
