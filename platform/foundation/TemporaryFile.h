#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace foundation {

// A file beside a target that becomes the target only when complete. Where the file system
// offers it and /proc is there to name it at the end, the file has no name until then, so that
// nothing is left behind however the writing ends, the process's end included; elsewhere it has a
// hidden name and is removed when it is dropped unfinished (what a process's end leaves is for the
// next start to clear). Either way the file has the mode a file the process makes gets under its
// umask.
class TemporaryFile {
public:
    // `pattern` names a file beside the target and ends in "XXXXXX", which is made unique: the
    // hidden name, and the name an unnamed file has for the moment of its rename. Empty, with
    // `error` set to the errno, when no file can be made.
    static std::optional<TemporaryFile> beside(const std::filesystem::path& target,
                                               std::string pattern, int& error);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();

    int file() const { return m_file; }

    // Flushes the file to the disk and puts it over the target; 0 or the errno.
    int replace(const std::filesystem::path& target);

private:
    TemporaryFile(int file, std::string pattern, std::string path)
        : m_file{file}, m_pattern{std::move(pattern)}, m_path{std::move(path)} {}

    int m_file{-1};
    std::string m_pattern;
    // The file's name while it has one.
    std::string m_path;
};

} // namespace foundation
