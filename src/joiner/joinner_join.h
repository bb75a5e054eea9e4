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
    // Writes the mix of the list to outputPath (made absolute; the name is
    // kept as given). Nothing for an empty list (no notification either).
    // Throws AppError with the program's message when the output is one of
    // the files or a folder, a file cannot be opened (also a later one, when
    // its turn comes), the encoder is missing, cannot be started, fails or
    // writes nothing usable, or Busy was cleared; the output path is then
    // exactly as before. OnFinish fires however it ends, after the mixer is
    // freed.
    void Join(const std::string& outputPath);

    // True while Join runs; clearing it (from OnProgress) ends the join
    // without writing the output.
    bool Busy = false;
    int Bitrate = 128; // kbit/s; 0 or less means 128
    // Seconds of mix produced so far, once per block, on the caller's
    // thread. It may throw: the join then ends with that error.
    std::function<void(double)> OnProgress;
    std::function<void()> OnFinish;
    // Bytes of mix produced by the last Join (44100 Hz, 16-bit stereo).
    std::uint64_t Produced = 0;

private:
    void Encode(const std::string& output);
};
