#include "platform/foundation/TemporaryFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path{"."} : target.parent_path();
}

} // namespace

std::optional<TemporaryFile> TemporaryFile::beside(const std::filesystem::path& target,
                                                   std::string pattern, int& error) {
    const int unnamed = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (unnamed >= 0) {
        return TemporaryFile{unnamed, std::move(pattern), {}};
    }
    // EISDIR and EOPNOTSUPP say the kernel or the filesystem lacks unnamed files.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error = errno;
        return std::nullopt;
    }
    std::string path = pattern;
    const int file = ::mkostemp(path.data(), O_CLOEXEC);
    if (file < 0) {
        error = errno;
        return std::nullopt;
    }
    return TemporaryFile{file, std::move(pattern), std::move(path)};
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_file{std::exchange(other.m_file, -1)}, m_pattern{std::move(other.m_pattern)},
      m_path{std::exchange(other.m_path, {})} {}

TemporaryFile::~TemporaryFile() {
    if (m_file >= 0) {
        ::close(m_file);
    }
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
    }
}

int TemporaryFile::replace(const std::filesystem::path& target) {
    if (::fsync(m_file) != 0) {
        return errno;
    }
    if (m_path.empty()) {
        // An unnamed file gets a hidden name first (a link cannot replace a file), which the
        // rename below takes away at once.
        std::string name = m_pattern;
        if (const int failure = linkUnnamed(name); failure != 0) {
            return failure;
        }
        m_path = std::move(name);
    }
    const int file = std::exchange(m_file, -1);
    if (::close(file) != 0) {
        return errno;
    }
    if (::rename(m_path.c_str(), target.c_str()) != 0) {
        return errno;
    }
    m_path.clear();
    // The new file is in place whatever this says; the folder's sync only makes the rename
    // survive a power cut, so its failure is not the writer's.
    const int directory = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return 0;
}

int TemporaryFile::linkUnnamed(std::string& name) const {
    const std::string self = "/proc/self/fd/" + std::to_string(m_file);
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const auto tail = name.size() - 6;
    auto seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            name[tail + i] = letters[(seed >> 33) % (sizeof letters - 1)];
        }
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

} // namespace foundation
