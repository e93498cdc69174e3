#pragma once

#include <cstddef>
#include <filesystem>

namespace testsupport {

// A file system of its own, with room for only so many bytes, mounted on a temporary folder
// for the life of the object: a full disk as the kernel reports it (ENOSPC). Mounting needs
// root, as the test runs have; without it the constructor throws, saying so, and the test
// fails rather than pass unseen.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Takes what room is left with one file, so that the next write that needs room fails.
    void fill() const;

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
