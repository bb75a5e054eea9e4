/*
 * Loads libpulse at run time and binds each function the engine calls into one process-wide
 * PulseLibrary table, which pulseLibrary() hands out. The load runs once, on the first call. A
 * missing library or any missing symbol gives nullptr, and that answer stays for the life of the
 * process.
 */
#include "engine/pulse_library.h"

#include <dlfcn.h>

namespace zv::engine {
namespace {

// Casts dlsym's untyped result to the member's function-pointer type; false when the name is
// absent, which leaves that member null.
template <typename F> bool bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The && chain stops at the first symbol that fails to bind, so later members stay unset;
// returning nullptr then keeps a half-filled table from ever being handed out.
const PulseLibrary* load()
{
    // libpulse's stable soname; never closed, as its threads may outlive a
    // connection's teardown by a little.
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    // Static so the table outlives load() and its address can be returned.
    static PulseLibrary pa;
    const bool complete = bind(library, "pa_threaded_mainloop_new", pa.threaded_mainloop_new)
        && bind(library, "pa_threaded_mainloop_free", pa.threaded_mainloop_free)
        && bind(library, "pa_threaded_mainloop_start", pa.threaded_mainloop_start)
        && bind(library, "pa_threaded_mainloop_stop", pa.threaded_mainloop_stop)
        && bind(library, "pa_threaded_mainloop_lock", pa.threaded_mainloop_lock)
        && bind(library, "pa_threaded_mainloop_unlock", pa.threaded_mainloop_unlock)
        && bind(library, "pa_threaded_mainloop_wait", pa.threaded_mainloop_wait)
        && bind(library, "pa_threaded_mainloop_signal", pa.threaded_mainloop_signal)
        && bind(library, "pa_threaded_mainloop_get_api", pa.threaded_mainloop_get_api)
        && bind(library, "pa_context_new", pa.context_new)
        && bind(library, "pa_context_unref", pa.context_unref)
        && bind(library, "pa_context_connect", pa.context_connect)
        && bind(library, "pa_context_disconnect", pa.context_disconnect)
        && bind(library, "pa_context_get_state", pa.context_get_state)
        && bind(library, "pa_context_set_state_callback", pa.context_set_state_callback)
        && bind(library, "pa_context_get_source_info_list", pa.context_get_source_info_list)
        && bind(library, "pa_context_get_sink_input_info_list", pa.context_get_sink_input_info_list)
        && bind(library, "pa_operation_get_state", pa.operation_get_state)
        && bind(library, "pa_operation_unref", pa.operation_unref)
        && bind(library, "pa_stream_new", pa.stream_new) && bind(library, "pa_stream_unref", pa.stream_unref)
        && bind(library, "pa_stream_connect_record", pa.stream_connect_record)
        && bind(library, "pa_stream_disconnect", pa.stream_disconnect)
        && bind(library, "pa_stream_get_state", pa.stream_get_state)
        && bind(library, "pa_stream_set_state_callback", pa.stream_set_state_callback)
        && bind(library, "pa_stream_set_read_callback", pa.stream_set_read_callback)
        && bind(library, "pa_stream_peek", pa.stream_peek) && bind(library, "pa_stream_drop", pa.stream_drop)
        && bind(library, "pa_stream_cork", pa.stream_cork)
        && bind(library, "pa_stream_get_latency", pa.stream_get_latency)
        && bind(library, "pa_proplist_gets", pa.proplist_gets);
    return complete ? &pa : nullptr;
}

} // namespace

const PulseLibrary* pulseLibrary()
{
    // A function-local static is initialised once, even under concurrent first calls, so load()
    // runs a single time and a failed load is not retried.
    static const PulseLibrary* const pa = load();
    return pa;
}

} // namespace zv::engine
