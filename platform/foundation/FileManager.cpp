#include "platform/foundation/FileManager.h"

#include <sys/stat.h>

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
    std::error_code ec;
    const bool destinationWasThere = std::filesystem::exists(std::filesystem::symlink_status(to));
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
    if (ec && !destinationWasThere) {
        // A copy cut short (a full disk) must not pass for a whole file later.
        std::error_code ignored;
        std::filesystem::remove(to, ignored);
    }
    return report(ec, "cannot copy " + from.string() + " to " + to.string(), error);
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
