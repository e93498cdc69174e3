#include "tests/support/ReadOnlyMount.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <system_error>
#include <unistd.h>

namespace testsupport {

ReadOnlyMount::ReadOnlyMount(const std::filesystem::path& folder) {
    std::string view = (std::filesystem::temp_directory_path() / "tf-readonly-XXXXXX").string();
    if (!::mkdtemp(view.data())) {
        throw std::runtime_error{"cannot make a folder for a read-only mount: " +
                                 std::generic_category().message(errno)};
    }
    // A bind mount takes the flags of the mount it copies: it is made read-only by a remount.
    const auto fail = [&](const char* step, bool mounted) {
        const int failure = errno;
        if (mounted) {
            ::umount2(view.c_str(), MNT_DETACH);
        }
        ::rmdir(view.c_str());
        throw std::runtime_error{
            "this test needs a read-only mount: " + std::string{step} + " " + folder.string() +
            " on " + view + " failed (it needs root): " + std::generic_category().message(failure)};
    };
    if (::mount(folder.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        fail("binding", false);
    }
    if (::mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        fail("remounting read-only", true);
    }
    m_path = view;
}

ReadOnlyMount::~ReadOnlyMount() {
    // Detached, so that a file a test still holds open does not keep the mount.
    ::umount2(m_path.c_str(), MNT_DETACH);
    ::rmdir(m_path.c_str());
}

} // namespace testsupport
