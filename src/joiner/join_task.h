#pragma once
// What the joiner page asks the join engine to do.

#include <string>
#include <vector>

struct TJoinTask {
    std::vector<std::string> Files; // full paths, in join order
    double FadeIn = 0; // seconds of fade-in of every file but the first
    double FadeOut = 0; // seconds of fade-out of every file but the last
    // Seconds from the end of one file to the start of the next: above 0 a
    // pause, 0 back to back, below 0 an overlap of the absolute value.
    double Gap = 0;
};
