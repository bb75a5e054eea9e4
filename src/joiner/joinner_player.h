#pragma once
// The preview of a join: the mix plays through the output device.

#include "joiner/joinner.h"

#include <atomic>
#include <functional>

class TJoinnerPlayer : public TJoinner {
public:
    TJoinnerPlayer() = default;
    // Frees the mix first: no OnEnd runs once the player is going.
    ~TJoinnerPlayer();

    // Starts the mix from the first file, freeing a mix that ended by
    // itself; nothing for an empty list. Throws AppError when the first file
    // cannot be opened (nothing is left playing then). Owner's thread.
    void Play();
    // Frees the mix, a file waiting out its pause included; no OnEnd
    // follows. Owner's thread.
    void Stop();
    // How far the mix has played, in seconds of sound heard; 0 while none
    // plays. Owner's thread.
    double PositionSeconds() const;

    std::atomic<bool> Playing = false;
    // The mix came to its end by itself, also when a later file could not be
    // opened (TakeSourceError then holds its message). Runs on the engine's
    // output thread: the receiver hands it to its own thread before touching
    // anything of it. Set it before Play.
    std::function<void()> OnEnd;
};
