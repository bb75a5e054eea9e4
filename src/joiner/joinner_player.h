#pragma once
// The preview of a join: the mix plays through the output device.

#include "joiner/joinner.h"

#include <atomic>
#include <functional>

class TJoinnerPlayer : public TJoinner {
public:
    // Starts the mix from the first file; nothing for an empty list. Throws
    // AppError when the first file cannot be opened. Owner's thread.
    void Play();
    // Frees the mix; no OnEnd follows. Owner's thread.
    void Stop();

    std::atomic<bool> Playing = false;
    // The mix came to its end by itself, also when a later file could not be
    // opened. Runs on the engine's output thread: the receiver hands it to
    // its own thread before touching anything of it.
    std::function<void()> OnEnd;
};
