#pragma once
// A private, headless PulseAudio server for recording tests, run as a child
// of the test, started plainly as a desktop's is: its own folder, a null sink
// "zvnull" as the default output (its monitor, "Monitor of Null Output",
// records what is played to it), outputs that sleep when idle, and nothing
// kept awake or settled for the program: sources come as they are loaded.
// While
// it lives, PULSE_SERVER points the process's sound clients (SDL with
// SDL_AUDIODRIVER=pulseaudio, pactl) at it and at no other server.
//
// Sources a test adds stand in for a singer's machine: a microphone that
// hears nothing the machine plays (headphones), one that hears the speakers
// at once, and one that hears them through a delay (a loopback cable, a room).

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace zvtest {

class PulseServer {
public:
    // Starts the server and waits until it answers. Throws when it cannot.
    PulseServer();
    // Stops the server by its process id.
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Each add throws when the server refuses a module.

    // A source that captures a sine of hz, listed as "Sine source at <hz>
    // Hz". It sends its sound in bursts of two seconds and hears nothing.
    void addSineSource(int hz);
    // "FakeVoice": a sine of hz from a source that sends as it goes (a
    // null sink playing the tone, remapped) and hears nothing the program
    // plays.
    void addVoiceSource(int hz);
    // "FakeMic" (or description; its name in lower case): a plain source (no
    // monitor) that hears the default sink at once, remapped from its
    // monitor with the channels swapped.
    void addDirectMicrophone(const std::string& description = "FakeMic");
    // "FakeMic2": a plain source that hears the default sink through a
    // loopback asked for latencyMs, into a second null sink "micsink", with
    // the channels swapped.
    void addLoopbackMicrophone(int latencyMs);
    // What the loopback of addLoopbackMicrophone reports as its own latency
    // now: its buffers and its sink's, in seconds.
    double loopbackLatency() const;
    // Takes away the source whose description is given, with the modules
    // that made it: a capture from it ends.
    void removeSource(const std::string& description);
    // A suspended source sends nothing to its captures.
    void suspendSource(const std::string& name, bool suspended);

private:
    struct Added {
        std::string description;
        std::vector<std::string> modules; // unloaded last first
    };
    std::string load(const std::vector<std::string>& module);
    void keepDefaultSink();
    void stop();

    std::vector<Added> m_added;
    std::string m_loopbackModule; // addLoopbackMicrophone's loopback
    TempDir m_dir;
    ScopedEnv m_address;
    ScopedEnv m_childLeaks;
    pid_t m_pid = -1;
};

} // namespace zvtest
