#pragma once
// Polls a condition that another thread makes true.

#include <chrono>
#include <functional>

namespace zvtest {

// True once done() is; false when timeout passes first.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace zvtest
