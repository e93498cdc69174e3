#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace persistence {

// A stored value: none (NULL), a whole number, a floating-point number or a text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// A numeric attribute's value, read in the width the reader asks for.
class Number {
public:
    Number() = default;
    // None and texts read as 0.
    explicit Number(const Value& value);

    double doubleValue() const;
    // A fraction is dropped (towards zero); a floating-point value beyond the type's range
    // gives its nearest end, and a whole number keeps its low bits.
    std::int32_t intValue() const;
    std::int64_t longLongValue() const;

private:
    std::variant<std::int64_t, double> m_value{std::int64_t{0}};
};

} // namespace persistence
