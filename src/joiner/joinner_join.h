#pragma once
// The join: the mix is pulled block by block on the caller's thread and fed
// to the MP3 encoder, which writes beside the output; the finished file is
// checked and only then takes the output's name.

#include "joiner/joinner.h"

#include <cstdint>
#include <functional>
#include <string>

class TJoinnerJoin : public TJoinner {
public:
    // Writes the mix of the list to outputPath. Nothing for an empty list
    // (no notification either). Throws AppError with the program's message
    // when a file cannot be opened (also a later one, when its turn comes),
    // the encoder cannot be started, fails or writes nothing usable; the
    // output path is then exactly as before. OnFinish fires however it ends,
    // after the mixer is freed.
    void Join(const std::string& outputPath);

    bool Busy = false; // true while the loop runs; clearing it ends the join
    int Bitrate = 128; // kbit/s; 0 or less means 128
    // Seconds of mix produced so far, once per block, on the caller's thread.
    std::function<void(double)> OnProgress;
    std::function<void()> OnFinish;
};
