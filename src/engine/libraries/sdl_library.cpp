/*
 * Resolves SDL2's entry points into one SdlLibrary on the first call to sdlLibrary() and keeps
 * that answer for the process. A failed open, or any missing symbol, makes the answer nullptr for
 * good.
 */
#include "engine/libraries/sdl_library.h"

#include "engine/libraries/library_symbol.h"

#include <dlfcn.h>

namespace zv::engine {
namespace {

const SdlLibrary* load()
{
    // SDL2's stable soname; never closed, as SDL keeps threads and handlers.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static SdlLibrary sdl;
    // Stops at the first missing symbol; a partly bound table is never returned.
    const bool complete = bindSymbol(library, "SDL_InitSubSystem", sdl.InitSubSystem)
        && bindSymbol(library, "SDL_QuitSubSystem", sdl.QuitSubSystem)
        && bindSymbol(library, "SDL_OpenAudioDevice", sdl.OpenAudioDevice)
        && bindSymbol(library, "SDL_PauseAudioDevice", sdl.PauseAudioDevice)
        && bindSymbol(library, "SDL_CloseAudioDevice", sdl.CloseAudioDevice)
        && bindSymbol(library, "SDL_SetHint", sdl.SetHint)
        && bindSymbol(library, "SDL_GetNumAudioDevices", sdl.GetNumAudioDevices)
        && bindSymbol(library, "SDL_GetAudioDeviceName", sdl.GetAudioDeviceName);
    return complete ? &sdl : nullptr;
}

} // namespace

const SdlLibrary* sdlLibrary()
{
    // Initialized once even under concurrent first calls, which wait for the same load.
    static const SdlLibrary* const sdl = load();
    return sdl;
}

} // namespace zv::engine
