#pragma once
// The clock the sound server's timing is read on: microseconds of the
// system clock, as its timestamps count them.

#include <pulse/def.h>

#include <chrono>
#include <cstdint>

namespace zv::engine {

inline std::int64_t timestampUs(const pa_timing_info& info)
{
    return static_cast<std::int64_t>(info.timestamp.tv_sec) * 1000000 + info.timestamp.tv_usec;
}

inline std::int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace zv::engine
