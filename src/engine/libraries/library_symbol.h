#pragma once
// Binds a function of a library the engine loads at run time (FFmpeg, SDL2,
// libpulse), so none of them is a link-time dependency.

#include <dlfcn.h>

namespace zv::engine {

// False when the library lacks the symbol; function is then null.
template <typename F> bool bindSymbol(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

} // namespace zv::engine
