#pragma once

#include <filesystem>

namespace testsupport {

// A fresh app home in a temporary folder for the life of the object: Documents, the user
// defaults and the settings file all live there, and it is removed afterwards.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path documents() const;

private:
    std::filesystem::path m_root;
};

// A temporary folder removed with the object.
class ScopedDirectory {
public:
    ScopedDirectory();
    ~ScopedDirectory();
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
