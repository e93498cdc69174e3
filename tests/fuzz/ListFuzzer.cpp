// Any bytes as the transmitter list: whatever sizes the reads come in, the reader must give
// exactly the lines that a plain split of the whole text keeps, with the same fields, and the
// coordinates that a plain reading of those fields gives, bit for bit.
#include "data/TransmitterList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> parts{""};
    for (const char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Blanks skipped, then the longest "[+-]digits[.digits][e[+-]digits]" with at least one digit
// before the exponent, read by the C library; 0 when there is no such number.
float referenceNumber(const std::string& part) {
    std::size_t at = 0;
    while (at < part.size() &&
           std::string_view{" \t\n\v\f\r"}.find(part[at]) != std::string_view::npos) {
        ++at;
    }
    std::string number;
    if (at < part.size() && (part[at] == '+' || part[at] == '-')) {
        number += part[at++];
    }
    std::size_t digits = 0;
    while (at < part.size() && isDigit(part[at])) {
        number += part[at++];
        ++digits;
    }
    if (at < part.size() && part[at] == '.') {
        number += part[at++];
        while (at < part.size() && isDigit(part[at])) {
            number += part[at++];
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0f;
    }
    if (at < part.size() && (part[at] == 'e' || part[at] == 'E')) {
        std::string exponent{"e"};
        std::size_t next = at + 1;
        if (next < part.size() && (part[next] == '+' || part[next] == '-')) {
            exponent += part[next++];
        }
        if (next < part.size() && isDigit(part[next])) {
            while (next < part.size() && isDigit(part[next])) {
                exponent += part[next++];
            }
            number += exponent;
        }
    }
    return std::strtof(number.c_str(), nullptr);
}

// Three or more parts at single blanks, the first three summed as degrees, minutes and seconds
// in single precision; nothing when the sum is not finite.
std::optional<float> referenceDegrees(const std::string& cords) {
    const auto parts = splitAt(cords, ' ');
    if (parts.size() < 3) {
        return std::nullopt;
    }
    const float degrees = referenceNumber(parts[0]);
    const float minutes = referenceNumber(parts[1]);
    const float seconds = referenceNumber(parts[2]);
    const float value = (degrees + minutes / 60.0f) + seconds / 3600.0f;
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

void checkCoordinate(std::string_view read, const std::string& expected) {
    const auto degrees = TransmitterList::decimalDegrees(read);
    const auto reference = referenceDegrees(expected);
    check(degrees.has_value() == reference.has_value());
    if (!degrees) {
        return;
    }
    check(std::bit_cast<std::uint32_t>(*degrees) == std::bit_cast<std::uint32_t>(*reference));
    char buffer[64];
    char printed[64];
    std::snprintf(printed, sizeof printed, "%f", static_cast<double>(*reference));
    check(TransmitterList::sixDecimals(*degrees, buffer) == printed);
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

    auto lines = splitAt(text, '\n');
    lines.erase(lines.begin());
    TransmitterList::Fields fields;
    for (const auto& line : lines) {
        const auto expected = splitAt(line, ';');
        if (expected.size() != fields.size()) {
            continue;
        }
        check(list.nextFields(fields));
        check(std::equal(fields.begin(), fields.end(), expected.begin(), expected.end()));
        checkCoordinate(fields[1], expected[1]);
        checkCoordinate(fields[2], expected[2]);
    }
    check(!list.nextFields(fields));
    check(list.error() == 0);
    return 0;
}
