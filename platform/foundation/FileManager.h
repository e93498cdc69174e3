#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace foundation {

// The file operations the app uses, each reporting its failure instead of throwing.
class FileManager {
public:
    // How a copy's bytes reach the destination's descriptor: as ::write does, with errno set
    // when it fails.
    using Writer = std::function<ssize_t(int file, const char* data, std::size_t size)>;

    static FileManager& defaultManager();

    bool fileExistsAtPath(const std::filesystem::path& path) const;
    // Removes a file (or an empty folder).
    bool removeItemAtPath(const std::filesystem::path& path, std::string* error = nullptr) const;
    // Fails, leaving the destination alone, when something already stands there; a copy that
    // fails midway leaves no partial file behind. The error names both paths and the system's
    // reason (a full disk is "No space left on device").
    bool copyItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string* error = nullptr) const;
    // The same copy with its bytes written through `writer`.
    bool copyItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to,
                        const Writer& writer, std::string* error = nullptr) const;
    bool createDirectoryAtPath(const std::filesystem::path& path,
                               std::string* error = nullptr) const;
    // The content modification date, or nothing when the file is missing or unreadable.
    std::optional<std::chrono::system_clock::time_point>
    modificationDate(const std::filesystem::path& path) const;
};

} // namespace foundation
