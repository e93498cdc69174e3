#pragma once

#include <cstdint>

namespace testsupport {

// Limits the process's address space to what it holds now and `room` bytes more, so that an
// allocation beyond that fails for real; false when the limit cannot be set. For a child
// process only: the limit lasts as long as the process.
bool limitMemoryToCurrentAnd(std::uint64_t room);

} // namespace testsupport
