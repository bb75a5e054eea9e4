#pragma once
// A connection to the sound server through libpulse: a threaded main loop of
// its own and a connected context, with the one question the engine asks the
// server outside its streams: its sources.
//
// Threads: libpulse's callbacks run on the loop's thread with the loop's lock
// held. Every other use of the context, and of streams made on it, takes the
// lock (Lock) and never from the loop's thread for the waiting calls.

#include "engine/libraries/pulse_library.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::engine {

class PulseConnection {
    struct Key {
        explicit Key() = default;
    };

public:
    // Connects to the server the environment names (PULSE_SERVER, or the
    // user's own); never starts one. nullptr when libpulse cannot be loaded
    // or no server answers.
    static std::unique_ptr<PulseConnection> open();
    PulseConnection(Key, const PulseLibrary& pa);
    // Disconnects and ends the loop's thread. Streams made on the context are
    // gone before.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock {
    public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        const PulseConnection& m_connection;
    };

    const PulseLibrary& pa() const { return m_pa; }
    pa_context* context() const { return m_context; }
    // With the lock held, off the loop's thread: waits for signal(), which a
    // callback gives when what is waited for has happened.
    void wait() const;
    // From a callback: wakes wait().
    void signal() const;
    // With the lock held, off the loop's thread: waits until operation has
    // completed and releases it. False when it is null or the connection failed.
    bool complete(pa_operation* operation) const;
    bool failed() const;

    struct Source {
        std::string name; // the server's name, to open it by
        std::string description; // what the user sees, "Monitor of ..." for a monitor
    };
    // The server's sources in its own order, monitors included; none when it
    // does not answer. Takes the lock.
    std::optional<std::vector<Source>> sources() const;

private:
    const PulseLibrary& m_pa;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

} // namespace zv::engine
