#pragma once
// A private, headless PulseAudio server for recording tests, run as a child
// of the test: its own folder, a null sink "zvnull" as the default output
// (its monitor, "Monitor of Null Output", records what is played to it). While
// it lives, PULSE_SERVER points the process's sound clients (SDL with
// SDL_AUDIODRIVER=pulseaudio, pactl) at it and at no other server.

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <sys/types.h>

namespace zvtest {

class PulseServer {
public:
    // Starts the server and waits until it answers. Throws when it cannot.
    PulseServer();
    // Stops the server by its process id.
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Adds a source that captures a sine of hz: a microphone stand-in,
    // listed as "Sine source at <hz> Hz". Throws when it cannot.
    void addSineSource(int hz);

private:
    void stop();

    TempDir m_dir;
    ScopedEnv m_address;
    pid_t m_pid = -1;
};

} // namespace zvtest
