#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/TemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace foundation {

namespace {

constexpr std::size_t uniqueLength = 6;

// Thread-safe, unlike strerror.
std::string describe(int error) {
    return std::generic_category().message(error);
}

// The hidden name a file's replacement has while it has one: "." + the name + "." + six
// characters.
std::string temporaryPrefix(const std::filesystem::path& file) {
    return '.' + file.filename().string() + '.';
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "cannot make " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    int failure = 0;
    auto temporary = TemporaryFile::beside(
        file,
        (file.parent_path() / (temporaryPrefix(file) + std::string(uniqueLength, 'X'))).string(),
        failure);
    if (!temporary) {
        error = "cannot make a temporary file beside " + file.string() + ": " + describe(failure);
        return false;
    }
    const auto fail = [&](const char* what, int reason) {
        error = std::string{what} + " " + file.string() + ": " + describe(reason);
        return false;
    };
    for (std::size_t written = 0; written < contents.size();) {
        const auto n =
            ::write(temporary->file(), contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("cannot write", errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (const int replaced = temporary->replace(file); replaced != 0) {
        return fail("cannot replace", replaced);
    }
    return true;
}

void removeLeftoverReplacements(const std::filesystem::path& file) {
    const auto prefix = temporaryPrefix(file);
    std::error_code error;
    std::filesystem::directory_iterator entries{file.parent_path(), error};
    for (const auto end = std::filesystem::directory_iterator{}; !error && entries != end;
         entries.increment(error)) {
        const auto name = entries->path().filename().string();
        std::error_code kind;
        if (name.size() != prefix.size() + uniqueLength || !name.starts_with(prefix) ||
            !entries->is_regular_file(kind)) {
            continue;
        }
        std::error_code removal;
        if (!std::filesystem::remove(entries->path(), removal)) {
            std::fprintf(stderr, "A left-over %s cannot be removed: %s\n", entries->path().c_str(),
                         removal.message().c_str());
        }
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        std::fprintf(stderr, "Left-overs beside %s cannot be looked for: %s\n", file.c_str(),
                     error.message().c_str());
    }
}

} // namespace foundation
