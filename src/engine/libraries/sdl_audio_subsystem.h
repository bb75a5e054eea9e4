#pragma once
// SDL's audio subsystem, held by every SDL audio device while it is open: the
// output and capture devices alike. The first holder starts the subsystem,
// the last one quits it. SDL's own start and quit are not thread-safe; this
// counts holders under a lock, so devices may open and close on any thread.

namespace zv::engine {

class SdlAudioSubsystem {
public:
    // Loads SDL2 when needed. ready() tells whether the subsystem runs.
    SdlAudioSubsystem();
    ~SdlAudioSubsystem();
    SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
    SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;

    bool ready() const { return m_ready; }

private:
    bool m_ready = false;
};

} // namespace zv::engine
