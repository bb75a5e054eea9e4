/*
 * Writes a whole buffer to a descriptor. write or pwrite is called again after EINTR and after
 * short writes. A zero return, or any other error, ends the loop with false.
 */
#include "engine/copying/file_write.h"

#include <cerrno>
#include <unistd.h>

namespace zv::engine {

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return makes no progress, so it fails here rather than looping forever.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAllAt(int fd, const std::vector<std::uint8_t>& bytes, std::int64_t offset)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n
            = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace zv::engine
