/*
 * Samples live in one vector read from the offset m_start: take moves the offset forward, append
 * compacts only when the taken prefix is larger than what is held, and takeAll empties everything
 * at once. append and close wake waiters after letting the lock go; takeAll and waitForSamples
 * wait for the same condition.
 */
#include "engine/capture/capture_buffer.h"

#include <algorithm>

namespace zv::engine {

CaptureBuffer::CaptureBuffer(std::size_t capacitySamples)
    : m_capacity(capacitySamples)
{
}

void CaptureBuffer::append(const std::int16_t* samples, std::size_t count)
{
    {
        const std::lock_guard lock(m_lock);
        // What is held never exceeds capacity, so this cannot underflow: with capacity 100 and 80
        // held, a block of 30 is dropped whole and one of 20 fits.
        if (m_closed || count == 0 || count > m_capacity - heldLocked())
            return;
        // Taken samples are dropped in one go once they are the larger part.
        if (m_start > heldLocked()) {
            m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(m_start));
            m_start = 0;
        }
        m_samples.insert(m_samples.end(), samples, samples + count);
    }
    // Notified outside the lock, so a woken waiter does not at once block on it.
    m_arrived.notify_all();
}

std::size_t CaptureBuffer::take(std::int16_t* out, std::size_t count)
{
    const std::lock_guard lock(m_lock);
    count = std::min(count, heldLocked());
    const auto from = m_samples.begin() + static_cast<std::ptrdiff_t>(m_start);
    std::copy(from, from + static_cast<std::ptrdiff_t>(count), out);
    m_start += count;
    // Once everything is taken the vector restarts empty, so the offset does not grow.
    if (m_start == m_samples.size()) {
        m_samples.clear();
        m_start = 0;
    }
    return count;
}

CaptureBuffer::Take CaptureBuffer::takeAll(std::vector<std::int16_t>& out, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_lock);
    // Returns at once when samples are already held or the buffer is closed; the predicate also
    // covers spurious wakeups.
    m_arrived.wait_for(lock, timeout, [this] { return heldLocked() > 0 || m_closed; });
    out.assign(m_samples.begin() + static_cast<std::ptrdiff_t>(m_start), m_samples.end());
    m_samples.clear();
    m_start = 0;
    if (!out.empty())
        return Take::Taken;
    return m_closed ? Take::Closed : Take::TimedOut;
}

std::size_t CaptureBuffer::size() const
{
    const std::lock_guard lock(m_lock);
    return heldLocked();
}

std::optional<std::size_t> CaptureBuffer::waitForSamples(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_lock);
    m_arrived.wait_for(lock, timeout, [this] { return heldLocked() > 0 || m_closed; });
    // A closed buffer that still holds samples reports their count, so a reader drains it before
    // it sees nullopt.
    if (m_closed && heldLocked() == 0)
        return std::nullopt;
    return heldLocked();
}

void CaptureBuffer::close()
{
    {
        const std::lock_guard lock(m_lock);
        m_closed = true;
    }
    m_arrived.notify_all();
}

} // namespace zv::engine
