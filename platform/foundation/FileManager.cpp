#include "platform/foundation/FileManager.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace foundation {

namespace {

bool report(const std::error_code& ec, const std::string& what, std::string* error) {
    if (!ec) {
        return true;
    }
    if (error) {
        *error = what + ": " + ec.message();
    }
    return false;
}

// The library tells a copy that stopped short (a full disk, a file size limit) only as an I/O
// error; writing the next byte where it stopped gives the system's own reason. `told` stays
// when that write goes through.
std::error_code whyTheCopyStopped(const std::filesystem::path& from,
                                  const std::filesystem::path& to, std::error_code told) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int destination = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat copied {};
    char next = 0;
    if (source >= 0 && destination >= 0 && ::fstat(destination, &copied) == 0 &&
        ::pread(source, &next, 1, copied.st_size) == 1 && ::write(destination, &next, 1) < 0) {
        told = std::error_code{errno, std::generic_category()};
    }
    for (const int file : {source, destination}) {
        if (file >= 0) {
            ::close(file);
        }
    }
    return told;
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
    const auto what = "cannot copy " + from.string() + " to " + to.string();
    // Whatever stands at the destination, even a dangling link, stays as it is.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) {
        return report(std::make_error_code(std::errc::file_exists), what, error);
    }
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
    if (ec == std::errc::io_error) {
        ec = whyTheCopyStopped(from, to, ec);
    }
    // The copy opens its destination exclusively, so a file there now is this copy's, and one
    // cut short (a full disk) must not pass for a whole file later.
    if (ec && ec != std::errc::file_exists) {
        std::error_code ignored;
        std::filesystem::remove(to, ignored);
    }
    return report(ec, what, error);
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
