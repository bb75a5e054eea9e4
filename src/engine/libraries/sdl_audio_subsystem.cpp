#include "engine/libraries/sdl_audio_subsystem.h"

#include "engine/libraries/sdl_library.h"

#include <mutex>

namespace zv::engine {
namespace {

std::mutex g_lock;
int g_holders = 0; // guarded by g_lock

} // namespace

SdlAudioSubsystem::SdlAudioSubsystem()
{
    const SdlLibrary* sdl = sdlLibrary();
    if (!sdl)
        return;
    const std::lock_guard lock(g_lock);
    if (g_holders == 0) {
        // Read when the subsystem starts: the sound server's monitors are
        // what records the sound the machine plays.
        sdl->SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
        // SDL would take SIGINT and SIGTERM for an event queue nobody reads,
        // and the program would no longer end on them.
        sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
    }
    ++g_holders;
    m_ready = true;
}

SdlAudioSubsystem::~SdlAudioSubsystem()
{
    if (!m_ready)
        return;
    const std::lock_guard lock(g_lock);
    if (--g_holders == 0)
        sdlLibrary()->QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace zv::engine
