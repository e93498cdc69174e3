#include "data/TransmitterList.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

TransmitterList::TransmitterList(Source source, std::size_t readSize)
    : m_source{std::move(source)}, m_readSize{readSize == 0 ? 1 : readSize},
      m_chunk{std::make_unique_for_overwrite<char[]>(m_readSize)} {}

bool TransmitterList::nextFields(Fields& fields) {
    for (;;) {
        if (m_at == m_end && !read()) {
            if (m_lastLineSeen || m_error != 0) {
                return false;
            }
            m_lastLineSeen = true;
            if (!m_candidate || m_separatorCount != m_separators.size()) {
                return false;
            }
            split(m_kept.get(), m_length, fields);
            return true;
        }
        const char* bytes = m_chunk.get() + m_at;
        const auto* feed = static_cast<const char*>(std::memchr(bytes, '\n', m_end - m_at));
        const auto size = feed ? static_cast<std::size_t>(feed - bytes) : m_end - m_at;
        m_at += feed ? size + 1 : size;
        if (m_candidate) {
            findSeparators(bytes, size);
        }
        if (!feed) {
            if (m_candidate) {
                keep(bytes, size);
            }
            continue;
        }
        if (m_candidate && m_separatorCount == m_separators.size()) {
            // A line within one read is given where it lies; only a longer one is copied.
            if (m_length == 0) {
                split(bytes, size, fields);
            } else {
                keep(bytes, size);
                split(m_kept.get(), m_length, fields);
            }
            startLine();
            return true;
        }
        startLine();
    }
}

bool TransmitterList::read() {
    if (m_sourceEnded) {
        return false;
    }
    const long got = m_source(m_chunk.get(), m_readSize);
    if (got <= 0) {
        if (got < 0) {
            m_error = errno != 0 ? errno : EIO;
        }
        m_sourceEnded = true;
        return false;
    }
    m_at = 0;
    m_end = static_cast<std::size_t>(got);
    return true;
}

void TransmitterList::findSeparators(const char* bytes, std::size_t size) {
    const char* const end = bytes + size;
    for (const char* at = bytes;
         (at = static_cast<const char*>(std::memchr(at, ';', static_cast<std::size_t>(end - at))));
         ++at) {
        if (m_separatorCount == m_separators.size()) {
            m_candidate = false;
            return;
        }
        m_separators[m_separatorCount++] = m_length + static_cast<std::size_t>(at - bytes);
    }
}

void TransmitterList::keep(const char* bytes, std::size_t size) {
    if (m_keptCapacity - m_length < size) {
        const auto capacity = std::max(m_length + size, 2 * m_keptCapacity);
        auto* grown = static_cast<char*>(std::realloc(m_kept.get(), capacity));
        if (!grown) {
            throw std::bad_alloc{};
        }
        (void)m_kept.release();
        m_kept.reset(grown);
        m_keptCapacity = capacity;
    }
    std::memcpy(m_kept.get() + m_length, bytes, size);
    m_length += size;
}

void TransmitterList::split(const char* line, std::size_t size, Fields& fields) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < m_separators.size(); ++i) {
        fields[i] = {line + start, m_separators[i] - start};
        start = m_separators[i] + 1;
    }
    fields.back() = {line + start, size - start};
}

void TransmitterList::startLine() {
    m_candidate = true;
    m_length = 0;
    m_separatorCount = 0;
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
    // The value is 0.d...d times ten to the power of `scale` plus the exponent, the d being the
    // digits from the first one that is not 0: beyond the float range, that power tells a
    // value too large from one too small, however many digits the text holds.
    std::int64_t scale = 0;
    bool significant = false;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        ++digits;
        significant = significant || text[at] != '0';
        scale += significant ? 1 : 0;
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at) {
            ++digits;
            significant = significant || text[at] != '0';
            scale -= significant ? 0 : 1;
        }
    }
    if (digits == 0) {
        return 0.0f;
    }
    std::int64_t exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        auto next = at + 1;
        bool negativeExponent = false;
        if (next < text.size() && (text[next] == '+' || text[next] == '-')) {
            negativeExponent = text[next] == '-';
            ++next;
        }
        if (next < text.size() && isDigit(text[next])) {
            // Far past any float, more digits change nothing.
            constexpr std::int64_t enough = std::int64_t{1} << 40;
            for (; next < text.size() && isDigit(text[next]); ++next) {
                exponent = std::min(enough, exponent * 10 + (text[next] - '0'));
            }
            exponent = negativeExponent ? -exponent : exponent;
            at = next;
        }
    }
    float value = 0.0f;
    if (std::from_chars(text.data() + start, text.data() + at, value).ec ==
        std::errc::result_out_of_range) {
        value = scale + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return negative ? -value : value;
}

std::string_view TransmitterList::sixDecimals(float value, char (&buffer)[64]) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}
