#include "platform/foundation/TemporaryFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

// Before the umask, as for any file the process makes: the file gets one mode whichever road
// it takes.
constexpr mode_t ordinaryMode = 0666;

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path{"."} : target.parent_path();
}

std::string selfLink(int file) {
    return "/proc/self/fd/" + std::to_string(file);
}

// An unnamed file can be given its name only through the process's own view of its open
// files (linking it by its descriptor alone needs a privilege that cannot be probed without
// making a name), so it is used only where that view shows it: without /proc the writing
// could never end.
bool canBeNamed(int file) {
    struct stat own {};
    struct stat seen {};
    return ::fstat(file, &own) == 0 && ::stat(selfLink(file).c_str(), &seen) == 0 &&
           own.st_dev == seen.st_dev && own.st_ino == seen.st_ino;
}

// Makes the pattern's trailing "XXXXXX" unique until `take` finds the name free: 0, or the
// errno of a failure other than a name in use.
template <typename Take>
int takeFreeName(std::string& name, Take take) {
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
        if (take(name)) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

} // namespace

std::optional<TemporaryFile> TemporaryFile::beside(const std::filesystem::path& target,
                                                   std::string pattern, int& error) {
    const int unnamed =
        ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, ordinaryMode);
    if (unnamed >= 0) {
        if (canBeNamed(unnamed)) {
            return TemporaryFile{unnamed, std::move(pattern), {}};
        }
        ::close(unnamed);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // EISDIR and EOPNOTSUPP say the kernel or the filesystem lacks unnamed files.
        error = errno;
        return std::nullopt;
    }
    std::string path = pattern;
    int file = -1;
    if (const int failure = takeFreeName(
            path,
            [&](const std::string& name) {
                file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ordinaryMode);
                return file >= 0;
            });
        failure != 0) {
        error = failure;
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
        const auto self = selfLink(m_file);
        if (const int failure = takeFreeName(name,
                                             [&](const std::string& free) {
                                                 return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD,
                                                                 free.c_str(),
                                                                 AT_SYMLINK_FOLLOW) == 0;
                                             });
            failure != 0) {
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

} // namespace foundation
