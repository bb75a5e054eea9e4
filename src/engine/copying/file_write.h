#pragma once
// Writes that go on after interrupted and short writes.

#include <cstdint>
#include <vector>

namespace zv::engine {

// False with errno set when the bytes cannot all be written.
bool writeAll(int fd, const std::vector<std::uint8_t>& bytes);
bool writeAllAt(int fd, const std::vector<std::uint8_t>& bytes, std::int64_t offset);

} // namespace zv::engine
