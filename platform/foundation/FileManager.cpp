#include "platform/foundation/FileManager.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

// A file descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int file) : m_file{file} {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_file; }
    // 0, or the errno of a close that failed.
    int close() {
        if (m_file >= 0 && ::close(std::exchange(m_file, -1)) != 0) {
            return errno;
        }
        return 0;
    }

private:
    int m_file{-1};
};

bool report(const std::error_code& ec, const std::string& what, std::string* error) {
    if (!ec) {
        return true;
    }
    if (error) {
        *error = what + ": " + ec.message();
    }
    return false;
}

} // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

bool FileManager::fileExistsAtPath(const std::filesystem::path& path) const {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool FileManager::removeItemAtPath(const std::filesystem::path& path, std::string* error) const {
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) && !ec) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return report(ec, "cannot remove " + path.string(), error);
}

bool FileManager::copyItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to,
                                 std::string* error) const {
    return copyItemAtPath(from, to, &::write, error);
}

bool FileManager::copyItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to,
                                 const Writer& writer, std::string* error) const {
    const auto fail = [&](int failure) {
        return report(std::error_code{failure, std::generic_category()},
                      "cannot copy " + from.string() + " to " + to.string(), error);
    };
    const Descriptor source{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (source.get() < 0 || ::fstat(source.get(), &info) != 0) {
        return fail(errno);
    }
    // O_EXCL: whatever stands at the destination, even a dangling link, stays as it is.
    Descriptor destination{
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777)};
    if (destination.get() < 0) {
        return fail(errno);
    }
    // A copy cut short (a full disk) must not pass for a whole file later.
    const auto failMidway = [&](int failure) {
        ::unlink(to.c_str());
        return fail(failure);
    };
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failMidway(errno);
        }
        if (got == 0) {
            break;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t now = writer(destination.get(), buffer + written,
                                       static_cast<std::size_t>(got - written));
            if (now < 0 && errno == EINTR) {
                continue;
            }
            if (now < 0) {
                return failMidway(errno);
            }
            written += now;
        }
    }
    // The umask must not narrow the source's mode, as a copy keeps it.
    if (::fchmod(destination.get(), info.st_mode & 07777) != 0) {
        return failMidway(errno);
    }
    // A file system that defers its writes may report the lack of room only here.
    if (const int closed = destination.close(); closed != 0) {
        return failMidway(closed);
    }
    return true;
}

bool FileManager::createDirectoryAtPath(const std::filesystem::path& path,
                                        std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return report(ec, "cannot make " + path.string(), error);
}

std::optional<std::chrono::system_clock::time_point>
FileManager::modificationDate(const std::filesystem::path& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    using namespace std::chrono;
    return system_clock::time_point{duration_cast<system_clock::duration>(
        seconds{info.st_mtim.tv_sec} + nanoseconds{info.st_mtim.tv_nsec})};
}

} // namespace foundation
