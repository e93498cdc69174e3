#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace foundation {

// The app's small files of "key = value" lines: the settings, the saved defaults, the device's
// answer, the bundle's string tables. The blanks around key and value are not part of them; a
// line whose first character past its blanks is '#' or ';' is a comment.
struct KeyValueFile {
    struct Pair {
        std::string key;
        std::string value;
        // Its line's number, from 1.
        int line{0};
        bool operator==(const Pair&) const = default;
    };
    // In the order of their lines.
    std::vector<Pair> pairs;
    // The numbers of the lines that are neither blank, a comment nor a pair with a key.
    std::vector<int> otherLines;
    // No file stands there: nothing was ever written.
    bool missing{false};
    // Why a file that stands there could not be read (to its end); empty when it was read. A
    // file read only in part gives no pairs.
    std::string error;
};

KeyValueFile readKeyValueFile(const std::filesystem::path& file);

} // namespace foundation
