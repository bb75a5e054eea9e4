/*
 * Polls done() every 5 ms until it holds or the steady-clock deadline passes.
 */
#include "support/wait_for.h"

#include <thread>

namespace zvtest {

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // With a zero timeout, done() is still called once before giving up.
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace zvtest
