#include "platform/persistence/Value.h"

#include <cmath>
#include <limits>

namespace persistence {

namespace {

// The conversion of an out-of-range double to an integer is undefined, so the value is
// brought into range first.
template <class Integer>
Integer truncated(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr auto lowest = static_cast<double>(std::numeric_limits<Integer>::min());
    // The largest value as a double rounds up to 2^N, one past the end, for 64 bits.
    constexpr auto pastHighest = -lowest;
    if (value <= lowest) {
        return std::numeric_limits<Integer>::min();
    }
    if (value >= pastHighest) {
        return std::numeric_limits<Integer>::max();
    }
    return static_cast<Integer>(value);
}

} // namespace

Number::Number(const Value& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        m_value = *whole;
    } else if (const auto* real = std::get_if<double>(&value)) {
        m_value = *real;
    }
}

double Number::doubleValue() const {
    if (const auto* whole = std::get_if<std::int64_t>(&m_value)) {
        return static_cast<double>(*whole);
    }
    return std::get<double>(m_value);
}

std::int32_t Number::intValue() const {
    if (const auto* whole = std::get_if<std::int64_t>(&m_value)) {
        return static_cast<std::int32_t>(*whole);
    }
    return truncated<std::int32_t>(std::get<double>(m_value));
}

std::int64_t Number::longLongValue() const {
    if (const auto* whole = std::get_if<std::int64_t>(&m_value)) {
        return *whole;
    }
    return truncated<std::int64_t>(std::get<double>(m_value));
}

} // namespace persistence
