#pragma once

#include <filesystem>

namespace testsupport {

// A folder seen through a read-only bind mount on a temporary folder, for the life of the
// object: every write below it fails as on a read-only disk (EROFS), even for root, to whom
// a folder without write permission is still writable. Mounting needs root, as the test runs
// have; without it the constructor throws, saying so, and the test fails rather than pass
// unseen.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const std::filesystem::path& folder);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
