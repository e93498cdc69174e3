#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace storage {

// Holds a secret (the secret access key). Streaming it prints a placeholder, so a secret that
// ends up in a log line, an error text or a test's failure message stays hidden; only the code
// that signs requests reads the value, through reveal().
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string value) : m_value{std::move(value)} {}

    bool empty() const { return m_value.empty(); }
    std::string_view reveal() const { return m_value; }

    friend bool operator==(const Secret&, const Secret&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Secret&) {
        return out << "[redacted]";
    }

private:
    std::string m_value{};
};

} // namespace storage
