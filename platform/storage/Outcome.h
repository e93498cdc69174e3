#pragma once

#include "platform/storage/Error.h"

#include <utility>
#include <variant>

namespace storage {

// What a finished request hands its continuation: either its result or an error.
template <typename T>
class Outcome {
public:
    Outcome(T result) : m_value{std::move(result)} {}
    Outcome(Error error) : m_value{std::move(error)} {}

    bool succeeded() const { return std::holds_alternative<T>(m_value); }
    // Null when the request succeeded.
    const Error* error() const { return std::get_if<Error>(&m_value); }
    // Only when succeeded().
    const T& result() const { return std::get<T>(m_value); }

private:
    std::variant<T, Error> m_value;
};

} // namespace storage
