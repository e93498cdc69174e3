#include "data/TransmitterList.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool TransmitterList::nextLine(std::string_view& line) {
    for (;;) {
        const char* begin = m_buffer.data() + m_begin;
        const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_begin));
        if (feed) {
            line = {begin, static_cast<std::size_t>(feed - begin)};
            m_begin += line.size() + 1;
            return true;
        }
        if (m_sourceEnded) {
            if (m_lastLineGiven || m_error != 0) {
                return false;
            }
            m_lastLineGiven = true;
            line = {begin, m_end - m_begin};
            m_begin = m_end;
            return true;
        }
        // Keep the unfinished line at the front and make room for one more chunk after it.
        if (m_begin > 0) {
            std::memmove(m_buffer.data(), begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_buffer.size() - m_end < m_readSize) {
            m_buffer.resize(std::max(m_buffer.size() * 2, m_end + m_readSize));
        }
        const long got = m_source(m_buffer.data() + m_end, m_readSize);
        if (got < 0) {
            m_error = errno != 0 ? errno : EIO;
            m_sourceEnded = true;
        } else if (got == 0) {
            m_sourceEnded = true;
        } else {
            m_end += static_cast<std::size_t>(got);
        }
    }
}

std::optional<std::array<std::string_view, 5>> TransmitterList::fiveFields(std::string_view line) {
    std::array<std::string_view, 5> fields;
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const auto end = line.find(';', start);
        if (count == fields.size()) {
            return std::nullopt;
        }
        fields[count++] = line.substr(start, end - start);
        if (end == std::string_view::npos) {
            if (count != fields.size()) {
                return std::nullopt;
            }
            return fields;
        }
        start = end + 1;
    }
}

std::optional<float> TransmitterList::decimalDegrees(std::string_view cords) {
    std::string_view parts[3];
    std::size_t count = 0;
    for (std::size_t start = 0; count < 3;) {
        const auto blank = cords.find(' ', start);
        parts[count++] = cords.substr(start, blank - start);
        if (blank == std::string_view::npos) {
            break;
        }
        start = blank + 1;
    }
    if (count < 3) {
        return std::nullopt;
    }
    const float degrees = floatValue(parts[0]);
    const float minutes = floatValue(parts[1]);
    const float seconds = floatValue(parts[2]);
    const float value = (degrees + minutes / 60.0f) + seconds / 3600.0f;
    // "inf" or "nan" in the store would be kept as text, which readers take as 0.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Beyond the float range a text reads as the infinity of its sign, below its smallest value as
// zero. The decimal point is always '.', whatever the locale.
float TransmitterList::floatValue(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const auto start = at;
    std::size_t digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at) {
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0f;
    }
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        auto exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            negativeExponent = text[exponent] == '-';
            ++exponent;
        }
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent])) {
                ++exponent;
            }
            at = exponent;
        } else {
            negativeExponent = false;
        }
    }
    const char* first = text.data() + start;
    const char* last = text.data() + at;
    float value = 0.0f;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
        double wide = 0.0;
        if (std::from_chars(first, last, wide).ec == std::errc{}) {
            value = std::fabs(wide) > std::numeric_limits<float>::max()
                        ? std::numeric_limits<float>::infinity()
                        : static_cast<float>(wide);
        } else {
            value = negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
        }
    }
    return negative ? -value : value;
}

std::string_view TransmitterList::sixDecimals(float value, char (&buffer)[64]) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}
