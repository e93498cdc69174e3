// Loaded with LD_PRELOAD, makes every folder refuse unnamed files (O_TMPFILE) as a file system
// without them does, with EOPNOTSUPP; every other open goes on to the C library.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace {

bool asksForAnUnnamedFile(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode is there only when the file may be made.
mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || asksForAnUnnamedFile(flags)
               ? static_cast<mode_t>(va_arg(arguments, unsigned int))
               : 0;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

int refuse() {
    errno = EOPNOTSUPP;
    return -1;
}

int openThrough(const char* name, const char* path, int flags, mode_t mode) {
    static const Open open = next<Open>(name);
    return asksForAnUnnamedFile(flags) ? refuse() : open(path, flags, mode);
}

int openAtThrough(const char* name, int folder, const char* path, int flags, mode_t mode) {
    static const OpenAt openAt = next<OpenAt>(name);
    return asksForAnUnnamedFile(flags) ? refuse() : openAt(folder, path, flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openThrough("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openThrough("open64", path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAtThrough("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAtThrough("openat64", folder, path, flags, mode);
}
}
