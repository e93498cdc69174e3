#include "tests/support/SmallFileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <system_error>
#include <unistd.h>

namespace testsupport {

namespace {

std::string reason(int error) {
    return std::generic_category().message(error);
}

} // namespace

SmallFileSystem::SmallFileSystem(std::size_t bytes) {
    std::string folder = (std::filesystem::temp_directory_path() / "tf-small-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        throw std::runtime_error{"cannot make a folder for a small file system: " +
                                 reason(errno)};
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        const int failure = errno;
        ::rmdir(folder.c_str());
        throw std::runtime_error{"this test needs a small file system: mounting a tmpfs of " +
                                 std::to_string(bytes) + " bytes on " + folder +
                                 " failed (it needs root): " + reason(failure)};
    }
    m_path = folder;
}

SmallFileSystem::~SmallFileSystem() {
    // Detached, so that a file a test still holds open does not keep the mount.
    ::umount2(m_path.c_str(), MNT_DETACH);
    ::rmdir(m_path.c_str());
}

void SmallFileSystem::fill() const {
    const auto filler = m_path / "filler";
    const int file = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0) {
        throw std::runtime_error{"cannot make " + filler.string() + ": " + reason(errno)};
    }
    const std::string block(4096, 'f');
    int failure = 0;
    while (failure == 0) {
        if (::write(file, block.data(), block.size()) < 0 && errno != EINTR) {
            failure = errno;
        }
    }
    ::close(file);
    if (failure != ENOSPC) {
        throw std::runtime_error{"cannot fill " + m_path.string() + ": " + reason(failure)};
    }
}

} // namespace testsupport
