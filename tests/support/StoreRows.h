#pragma once

#include <cstdint>
#include <filesystem>

namespace testsupport {

// The rows of the store's transmitter table, read through a connection of its own; -1 when the
// store cannot be opened or read.
std::int64_t rowCount(const std::filesystem::path& store);

} // namespace testsupport
