/*
 * Opens the sound-server connection and provides the waits the capture code relies on. open()
 * starts the loop thread only after the context has been told to connect, then sleeps in wait()
 * until the context is ready or has failed. Every callback here only calls signal(), and each
 * waiter checks its own condition again after waking. complete() is the common wait on an
 * operation, which sources() uses with a list that lives on its own stack.
 */
#include "engine/capture/pulse_connection.h"

#include <cstdlib>
#include <string>

namespace zv::engine {
namespace {

void onContextState(pa_context*, void* connection)
{
    // Called at every state change, not only at ready or failure; the loop in open() decides what
    // the state means.
    static_cast<PulseConnection*>(connection)->signal();
}

struct SourceList {
    const PulseConnection* connection;
    std::vector<PulseConnection::Source> sources;
};

void onSource(pa_context*, const pa_source_info* info, int last, void* list)
{
    auto* found = static_cast<SourceList*>(list);
    // libpulse calls once per source, then once more with last nonzero and no info; only that
    // final call wakes the waiter.
    if (last) {
        found->connection->signal();
        return;
    }
    found->sources.push_back({ info->name ? info->name : "", info->description ? info->description : "" });
}

} // namespace

std::unique_ptr<PulseConnection> PulseConnection::open()
{
    const PulseLibrary* pa = pulseLibrary();
    if (!pa)
        return nullptr;
    auto connection = std::make_unique<PulseConnection>(Key {}, *pa);
    if (!connection->m_loop || !connection->m_context)
        return nullptr;
    {
        const Lock lock(*connection);
        pa->context_set_state_callback(connection->m_context, &onContextState, connection.get());
        // A null server lets libpulse take it from the environment, and NOAUTOSPAWN keeps it from
        // starting one; on failure the destructor disconnects.
        if (pa->context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return nullptr;
    }
    if (pa->threaded_mainloop_start(connection->m_loop) < 0)
        return nullptr;
    const Lock lock(*connection);
    for (;;) {
        const pa_context_state_t state = pa->context_get_state(connection->m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return nullptr;
        // wait() gives up the lock while asleep, so the loop thread can work the connection and
        // call onContextState.
        connection->wait();
    }
    return connection;
}

PulseConnection::PulseConnection(Key, const PulseLibrary& pa)
    : m_pa(pa)
    , m_loop(pa.threaded_mainloop_new())
{
    if (m_loop)
        m_context = pa.context_new(pa.threaded_mainloop_get_api(m_loop), "Zelvora");
}

PulseConnection::~PulseConnection()
{
    if (m_context) {
        {
            const Lock lock(*this);
            // The callback is cleared first so that no state change caused by the disconnect
            // signals an object being destroyed.
            m_pa.context_set_state_callback(m_context, nullptr, nullptr);
            m_pa.context_disconnect(m_context);
        }
        // Stopping a loop that never started returns at once.
        m_pa.threaded_mainloop_stop(m_loop);
        m_pa.context_unref(m_context);
    }
    if (m_loop)
        m_pa.threaded_mainloop_free(m_loop);
}

PulseConnection::Lock::Lock(const PulseConnection& connection)
    : m_connection(connection)
{
    m_connection.m_pa.threaded_mainloop_lock(m_connection.m_loop);
}

PulseConnection::Lock::~Lock()
{
    m_connection.m_pa.threaded_mainloop_unlock(m_connection.m_loop);
}

void PulseConnection::wait() const
{
    m_pa.threaded_mainloop_wait(m_loop);
}

void PulseConnection::signal() const
{
    m_pa.threaded_mainloop_signal(m_loop, 0);
}

bool PulseConnection::failed() const
{
    return !PA_CONTEXT_IS_GOOD(m_pa.context_get_state(m_context));
}

bool PulseConnection::complete(pa_operation* operation) const
{
    if (!operation)
        return false;
    // A failing context cancels its operations, and its state callback wakes the wait.
    while (m_pa.operation_get_state(operation) == PA_OPERATION_RUNNING && !failed())
        wait();
    // DONE is told apart from CANCELLED, which a failed context leaves behind.
    const bool done = m_pa.operation_get_state(operation) == PA_OPERATION_DONE;
    m_pa.operation_unref(operation);
    return done;
}

std::optional<std::vector<PulseConnection::Source>> PulseConnection::sources() const
{
    // The list lives in this frame; complete() returns only once the operation has stopped running
    // or the context has failed.
    SourceList list { this, {} };
    const Lock lock(*this);
    if (!complete(m_pa.context_get_source_info_list(m_context, &onSource, &list)))
        return std::nullopt;
    return std::move(list.sources);
}

} // namespace zv::engine
