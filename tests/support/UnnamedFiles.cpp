#include "tests/support/UnnamedFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>{value} : std::nullopt;
}

bool refusedByThisProgram() {
    const auto preload = variable("LD_PRELOAD");
    return preload && preload->find(TF_REFUSE_UNNAMED_FILES_LIBRARY) != std::string::npos;
}

} // namespace

bool unnamedFilesWorkIn(const std::filesystem::path& folder) {
    const int file = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0) {
        return false;
    }
    struct stat own {};
    struct stat seen {};
    const auto self = "/proc/self/fd/" + std::to_string(file);
    const bool named = ::fstat(file, &own) == 0 && ::stat(self.c_str(), &seen) == 0 &&
                       own.st_ino == seen.st_ino && own.st_dev == seen.st_dev;
    ::close(file);
    if (named && refusedByThisProgram()) {
        throw std::runtime_error{"unnamed files work although " +
                                 std::string{TF_REFUSE_UNNAMED_FILES_LIBRARY} +
                                 " is loaded to refuse them"};
    }
    return named;
}

UnnamedFilesRefusedForChildren::UnnamedFilesRefusedForChildren()
    : m_preload{variable("LD_PRELOAD")}, m_asanOptions{variable("ASAN_OPTIONS")} {
    ::setenv("LD_PRELOAD", TF_REFUSE_UNNAMED_FILES_LIBRARY, 1);
    // A program built with AddressSanitizer wants its runtime loaded first.
    const std::string options =
        m_asanOptions.value_or("") + (m_asanOptions ? ":" : "") + "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
}

UnnamedFilesRefusedForChildren::~UnnamedFilesRefusedForChildren() {
    restore("LD_PRELOAD", m_preload);
    restore("ASAN_OPTIONS", m_asanOptions);
}

std::optional<std::string> waitForFileBeingWritten(const std::filesystem::path& folder,
                                                   const std::string& prefix, std::size_t bytes,
                                                   std::chrono::steady_clock::time_point deadline) {
    namespace fs = std::filesystem;
    const auto canonicalFolder = fs::weakly_canonical(folder);
    // How the kernel shows an unnamed file's place: "FOLDER/#INODE (deleted)".
    const auto unnamedMarker = "#";
    do {
        std::error_code error;
        for (fs::directory_iterator process{"/proc", error}, end; !error && process != end;
             process.increment(error)) {
            std::error_code unreadable;
            for (fs::directory_iterator open{process->path() / "fd", unreadable}, last;
                 !unreadable && open != last; open.increment(unreadable)) {
                std::error_code gone;
                const auto shown = fs::read_symlink(open->path(), gone);
                if (gone || shown.parent_path() != canonicalFolder) {
                    continue;
                }
                const auto name = shown.filename().string();
                const bool unnamed =
                    name.starts_with(unnamedMarker) && name.ends_with(" (deleted)");
                if (!unnamed && !name.starts_with(prefix)) {
                    continue;
                }
                struct stat info {};
                if (::stat(open->path().c_str(), &info) == 0 &&
                    static_cast<std::size_t>(info.st_size) >= bytes) {
                    return unnamed ? std::string{} : name;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{2});
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::string withoutProc(const std::function<std::string()>& body) {
    std::string told;
    // A thread may take a mount namespace of its own: the rest of the process keeps its view,
    // and the namespace goes with the thread.
    std::thread alone{[&] {
        if (::unshare(CLONE_NEWNS) != 0) {
            told = std::string{"no mount namespace of its own (it needs root): "} +
                   std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   ::umount2("/proc", MNT_DETACH) != 0) {
            told = std::string{"/proc cannot be taken away: "} + std::strerror(errno);
        } else if (::access("/proc/self", F_OK) == 0) {
            told = "/proc is still there";
        } else {
            told = body();
        }
    }};
    alone.join();
    return told;
}

} // namespace testsupport
