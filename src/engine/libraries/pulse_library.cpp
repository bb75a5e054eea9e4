/*
 * Binds libpulse's functions into one PulseLibrary the first time pulseLibrary() is called, and
 * hands the same pointer to every later caller. load() opens the library by soname and fills a
 * function-local static table through bindSymbol. It returns the table only when every lookup
 * succeeded, and nullptr otherwise. pulseLibrary() keeps that first answer in a static, so a
 * failure is final for the process. The library handle and the table both live until exit, so a
 * function pointer taken from the table stays callable.
 */
#include "engine/libraries/pulse_library.h"

#include "engine/libraries/library_symbol.h"

#include <dlfcn.h>

namespace zv::engine {
namespace {

// Runs once, from the initialization of pulseLibrary()'s static, so a failed open or lookup is
// never retried.
const PulseLibrary* load()
{
    // libpulse's stable soname; never closed, as its threads may outlive a
    // connection's teardown by a little.
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    // A missing libpulse returns before the table is touched.
    if (!library)
        return nullptr;
    // Static, so the pointer returned below outlives this call; it is filled at most once because
    // load() runs only once.
    static PulseLibrary pa;
    // The && chain stops at the first missing symbol and leaves the later members unset; such a
    // table is never returned, so no caller reaches those members.
    const bool complete = bindSymbol(library, "pa_threaded_mainloop_new", pa.threaded_mainloop_new)
        && bindSymbol(library, "pa_threaded_mainloop_free", pa.threaded_mainloop_free)
        && bindSymbol(library, "pa_threaded_mainloop_start", pa.threaded_mainloop_start)
        && bindSymbol(library, "pa_threaded_mainloop_stop", pa.threaded_mainloop_stop)
        && bindSymbol(library, "pa_threaded_mainloop_lock", pa.threaded_mainloop_lock)
        && bindSymbol(library, "pa_threaded_mainloop_unlock", pa.threaded_mainloop_unlock)
        && bindSymbol(library, "pa_threaded_mainloop_wait", pa.threaded_mainloop_wait)
        && bindSymbol(library, "pa_threaded_mainloop_signal", pa.threaded_mainloop_signal)
        && bindSymbol(library, "pa_threaded_mainloop_get_api", pa.threaded_mainloop_get_api)
        && bindSymbol(library, "pa_context_new", pa.context_new)
        && bindSymbol(library, "pa_context_unref", pa.context_unref)
        && bindSymbol(library, "pa_context_connect", pa.context_connect)
        && bindSymbol(library, "pa_context_disconnect", pa.context_disconnect)
        && bindSymbol(library, "pa_context_get_state", pa.context_get_state)
        && bindSymbol(library, "pa_context_set_state_callback", pa.context_set_state_callback)
        && bindSymbol(library, "pa_context_get_source_info_list", pa.context_get_source_info_list)
        && bindSymbol(library, "pa_operation_get_state", pa.operation_get_state)
        && bindSymbol(library, "pa_operation_unref", pa.operation_unref)
        && bindSymbol(library, "pa_stream_new", pa.stream_new)
        && bindSymbol(library, "pa_stream_unref", pa.stream_unref)
        && bindSymbol(library, "pa_stream_connect_record", pa.stream_connect_record)
        && bindSymbol(library, "pa_stream_connect_playback", pa.stream_connect_playback)
        && bindSymbol(library, "pa_stream_disconnect", pa.stream_disconnect)
        && bindSymbol(library, "pa_stream_get_state", pa.stream_get_state)
        && bindSymbol(library, "pa_stream_set_state_callback", pa.stream_set_state_callback)
        && bindSymbol(library, "pa_stream_set_read_callback", pa.stream_set_read_callback)
        && bindSymbol(library, "pa_stream_set_write_callback", pa.stream_set_write_callback)
        && bindSymbol(library, "pa_stream_write", pa.stream_write)
        && bindSymbol(library, "pa_stream_peek", pa.stream_peek)
        && bindSymbol(library, "pa_stream_drop", pa.stream_drop)
        && bindSymbol(library, "pa_stream_cork", pa.stream_cork)
        && bindSymbol(library, "pa_stream_update_timing_info", pa.stream_update_timing_info)
        && bindSymbol(library, "pa_stream_get_timing_info", pa.stream_get_timing_info);
    return complete ? &pa : nullptr;
}

} // namespace

const PulseLibrary* pulseLibrary()
{
    // A function-local static is initialized once even when several threads call at the same time:
    // the others wait for the first load to finish, which is what allows calls from any thread.
    static const PulseLibrary* const pa = load();
    return pa;
}

} // namespace zv::engine
