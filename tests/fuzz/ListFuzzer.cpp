// Any bytes as the transmitter list: the reader must give back exactly the text it was given,
// line by line, whatever sizes the reads come in, and the field and coordinate checks must
// hold for every line.
#include "data/TransmitterList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkCoordinate(std::string_view cords) {
    const auto degrees = TransmitterList::decimalDegrees(cords);
    const auto blanks = static_cast<std::size_t>(std::count(cords.begin(), cords.end(), ' '));
    if (blanks < 2) {
        check(!degrees);
    }
    if (degrees) {
        check(std::isfinite(*degrees));
        char buffer[64];
        const auto text = TransmitterList::sixDecimals(*degrees, buffer);
        check(!text.empty() && text.size() < sizeof buffer);
        const std::string copy{text};
        char* end = nullptr;
        const double back = std::strtod(copy.c_str(), &end);
        check(end == copy.c_str() + copy.size());
        check(std::fabs(back - *degrees) <= 1e-6 * std::max(1.0, std::fabs(back)) + 1e-6);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte sets how much each read asks for and how much it gives, so that lines fall
    // across reads in every way and outgrow them; the rest is the list.
    if (size == 0) {
        return 0;
    }
    const std::size_t readSize = 1 + (data[0] >> 4) * 8;
    const std::size_t step = 1 + data[0] % 16;
    const std::string_view text{reinterpret_cast<const char*>(data) + 1, size - 1};
    std::size_t offset = 0;
    TransmitterList list{[&](char* buffer, std::size_t room) -> long {
                             const auto count = std::min({room, step, text.size() - offset});
                             std::memcpy(buffer, text.data() + offset, count);
                             offset += count;
                             return static_cast<long>(count);
                         },
                         readSize};

    std::string rebuilt;
    std::string_view line;
    bool first = true;
    while (list.nextLine(line)) {
        if (!first) {
            rebuilt.push_back('\n');
        }
        first = false;
        check(line.find('\n') == std::string_view::npos);
        rebuilt.append(line);

        const auto separators = std::count(line.begin(), line.end(), ';');
        const auto fields = TransmitterList::fiveFields(line);
        check(fields.has_value() == (separators == 4));
        if (!fields) {
            continue;
        }
        std::string joined;
        for (std::size_t i = 0; i < fields->size(); ++i) {
            joined.append(i ? ";" : "").append((*fields)[i]);
        }
        check(joined == line);
        checkCoordinate((*fields)[1]);
        checkCoordinate((*fields)[2]);
        check(std::isfinite(TransmitterList::floatValue((*fields)[3])) ||
              std::isinf(TransmitterList::floatValue((*fields)[3])));
    }
    check(list.error() == 0);
    check(!first && rebuilt == text);
    return 0;
}
