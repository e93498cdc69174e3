#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace foundation {

// The file operations the app uses, each reporting its failure instead of throwing.
class FileManager {
public:
    static FileManager& defaultManager();

    bool fileExistsAtPath(const std::filesystem::path& path) const;
    // Removes a file (or an empty folder).
    bool removeItemAtPath(const std::filesystem::path& path, std::string* error = nullptr) const;
    // Fails, leaving the destination alone, when something already stands there; a copy that
    // fails midway leaves no partial file behind. The error names both paths and the system's
    // reason (a full disk is "No space left on device"). The copy keeps the source's mode.
    bool copyItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string* error = nullptr) const;
    bool createDirectoryAtPath(const std::filesystem::path& path,
                               std::string* error = nullptr) const;
    // The content modification date, or nothing when the file is missing or unreadable.
    std::optional<std::chrono::system_clock::time_point>
    modificationDate(const std::filesystem::path& path) const;
};

} // namespace foundation
