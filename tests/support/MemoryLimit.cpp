#include "tests/support/MemoryLimit.h"

#include <fstream>
#include <string>
#include <sys/resource.h>

namespace testsupport {

namespace {

// The process's virtual memory, in bytes, as the system counts it against RLIMIT_AS.
std::uint64_t virtualMemorySize() {
    std::ifstream status{"/proc/self/status"};
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoull(line.substr(7)) * 1024;
        }
    }
    return 0;
}

} // namespace

bool limitMemoryToCurrentAnd(std::uint64_t room) {
    const auto size = virtualMemorySize();
    const rlimit limit{size + room, RLIM_INFINITY};
    return size != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace testsupport
