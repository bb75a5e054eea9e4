#pragma once
// libpulse, the sound server's client library, loaded when a capture first
// asks for the server rather than at program start, like SDL2: a command-line
// cut never needs it. The engine uses it for what SDL2 does not give: capture
// streams, and beside them a playback stream of the track a singer hears, with
// the timing the server reports for both.

#include <pulse/pulseaudio.h>

namespace zv::engine {

struct PulseLibrary {
    decltype(&pa_threaded_mainloop_new) threaded_mainloop_new;
    decltype(&pa_threaded_mainloop_free) threaded_mainloop_free;
    decltype(&pa_threaded_mainloop_start) threaded_mainloop_start;
    decltype(&pa_threaded_mainloop_stop) threaded_mainloop_stop;
    decltype(&pa_threaded_mainloop_lock) threaded_mainloop_lock;
    decltype(&pa_threaded_mainloop_unlock) threaded_mainloop_unlock;
    decltype(&pa_threaded_mainloop_wait) threaded_mainloop_wait;
    decltype(&pa_threaded_mainloop_signal) threaded_mainloop_signal;
    decltype(&pa_threaded_mainloop_get_api) threaded_mainloop_get_api;
    decltype(&pa_context_new) context_new;
    decltype(&pa_context_unref) context_unref;
    decltype(&pa_context_connect) context_connect;
    decltype(&pa_context_disconnect) context_disconnect;
    decltype(&pa_context_get_state) context_get_state;
    decltype(&pa_context_set_state_callback) context_set_state_callback;
    decltype(&pa_context_get_source_info_list) context_get_source_info_list;
    decltype(&pa_operation_get_state) operation_get_state;
    decltype(&pa_operation_unref) operation_unref;
    decltype(&pa_stream_new) stream_new;
    decltype(&pa_stream_unref) stream_unref;
    decltype(&pa_stream_connect_record) stream_connect_record;
    decltype(&pa_stream_connect_playback) stream_connect_playback;
    decltype(&pa_stream_disconnect) stream_disconnect;
    decltype(&pa_stream_get_state) stream_get_state;
    decltype(&pa_stream_set_state_callback) stream_set_state_callback;
    decltype(&pa_stream_set_read_callback) stream_set_read_callback;
    decltype(&pa_stream_set_write_callback) stream_set_write_callback;
    decltype(&pa_stream_write) stream_write;
    decltype(&pa_stream_peek) stream_peek;
    decltype(&pa_stream_drop) stream_drop;
    decltype(&pa_stream_cork) stream_cork;
    decltype(&pa_stream_update_timing_info) stream_update_timing_info;
    decltype(&pa_stream_get_timing_info) stream_get_timing_info;
};

// Loads libpulse once (any thread) and keeps it for the process's life;
// nullptr when the library or one of its functions cannot be found.
const PulseLibrary* pulseLibrary();

} // namespace zv::engine
