#include "platform/storage/Console.h"

#include <cstdio>
#include <string>

namespace storage {

void consoleLine(std::string_view text) {
    // One write per line, so lines from several threads do not interleave.
    std::string line{"storage: "};
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace storage
