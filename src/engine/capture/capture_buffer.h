#pragma once
// Captured samples on their way from one thread to another: appended as the
// sound arrives, taken by whoever reads it, with a wait for the next arrival.
// Holds at most its capacity; a block that does not fit is dropped whole, so
// a capture nobody reads does not grow without bound and frames stay whole.
//
// Any thread. Its lock is a leaf: nothing is called with it held.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace zv::engine {

class CaptureBuffer {
public:
    explicit CaptureBuffer(std::size_t capacitySamples);

    // Ignored once closed.
    void append(const std::int16_t* samples, std::size_t count);
    // Takes up to count of the oldest samples; returns how many.
    std::size_t take(std::int16_t* out, std::size_t count);
    enum class Take { Taken, TimedOut, Closed };
    // Waits up to timeout for samples to be held, then takes them all into
    // out; Closed once it is closed and empty.
    Take takeAll(std::vector<std::int16_t>& out, std::chrono::milliseconds timeout);
    std::size_t size() const;
    // Waits up to timeout for samples to be held; returns how many are (0 at
    // the timeout), or nullopt once the buffer is closed and empty.
    std::optional<std::size_t> waitForSamples(std::chrono::milliseconds timeout);
    // Nothing more arrives: waits end, what is held can still be taken.
    void close();

private:
    std::size_t heldLocked() const { return m_samples.size() - m_start; }

    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::size_t m_capacity;
    std::vector<std::int16_t> m_samples; // held from m_start on
    std::size_t m_start = 0;
    bool m_closed = false;
};

} // namespace zv::engine
