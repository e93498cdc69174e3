#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace foundation {

// The app's own small files of settings: one "key = value" a line, the blanks around key and
// value not part of them; lines without "=" or without a key are passed over.
struct KeyValueFile {
    // In the order of their lines.
    std::vector<std::pair<std::string, std::string>> pairs;
    // No file stands there: nothing was ever written.
    bool missing{false};
    // Why a file that stands there could not be read; empty when it was read.
    std::string error;
};

KeyValueFile readKeyValueFile(const std::filesystem::path& file);

} // namespace foundation
