/*
 * Runs posted closures on whichever thread calls the Run methods. A poster appends to a shared
 * deque under a mutex and wakes the condition variable. RunOne waits for one task, takes it off
 * the front and runs it once the lock is released. The state is held by a shared pointer that each
 * poster copies, so posting keeps working after the queue object is gone.
 */
#include "base/task_queue.h"

#include <utility>

TTaskQueue::TTaskQueue()
    : m_state(std::make_shared<TState>())
{
}

PostToGui TTaskQueue::Poster() const
{
    return [state = m_state](std::function<void()> task) {
        {
            const std::lock_guard lock(state->Lock);
            state->Tasks.push_back(std::move(task));
        }
        // Notified after the lock is released, so the woken waiter does not block again on the
        // mutex straight away.
        state->Arrived.notify_one();
    };
}

void TTaskQueue::RunUntil(const std::function<bool()>& done)
{
    while (!done())
        RunOne(std::nullopt);
}

bool TTaskQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (!RunOne(deadline))
            return done();
    }
    return true;
}

void TTaskQueue::RunFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    // Ends only when a wait times out, so a task that arrives just before the deadline still runs,
    // and a long task can run past it.
    while (RunOne(deadline)) { }
}

bool TTaskQueue::RunOne(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::function<void()> task;
    {
        std::unique_lock lock(m_state->Lock);
        const auto arrived = [this] { return !m_state->Tasks.empty(); };
        if (!deadline)
            m_state->Arrived.wait(lock, arrived);
        else if (!m_state->Arrived.wait_until(lock, *deadline, arrived))
            return false;
        // The predicate guarantees that the deque is not empty here.
        task = std::move(m_state->Tasks.front());
        m_state->Tasks.pop_front();
    }
    // Run outside the lock, so a task may post more tasks without deadlocking.
    task();
    return true;
}
