#include "platform/storage/Settings.h"

#include "platform/foundation/KeyValueFile.h"
#include "platform/storage/Console.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace storage {
namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks{" \t\r\n"};
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<std::string> environmentValue(std::string_view name) {
    const char* value = std::getenv(std::string{name}.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto text = trimmed(value);
    if (text.empty()) {
        return std::nullopt;
    }
    return std::string{text};
}

bool isKnownName(std::string_view name) {
    return name == accessKeyIdName || name == secretAccessKeyName || name == endpointName ||
           name == attemptTimeoutName;
}

// Whole seconds within the range, or nothing, told, for any other text.
std::optional<std::chrono::seconds> attemptTimeoutFrom(const std::string& text) {
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error == std::errc{} && end == text.data() + text.size() &&
        seconds >= shortestAttemptTimeout.count() && seconds <= longestAttemptTimeout.count()) {
        return std::chrono::seconds{seconds};
    }
    consoleLine(std::string{attemptTimeoutName} + " is not a whole number of seconds from " +
                std::to_string(shortestAttemptTimeout.count()) + " to " +
                std::to_string(longestAttemptTimeout.count()) + "; it is ignored");
    return std::nullopt;
}

// The file's values by name; the last line of a name wins.
std::map<std::string, std::string, std::less<>> readFile(const std::filesystem::path& file) {
    std::map<std::string, std::string, std::less<>> values;
    const auto read = foundation::readKeyValueFile(file);
    if (!read.error.empty()) {
        consoleLine("the settings file " + file.string() + " cannot be read: " + read.error);
        return values;
    }
    std::vector<int> ignored = read.otherLines;
    for (const auto& pair : read.pairs) {
        if (isKnownName(pair.key)) {
            values.insert_or_assign(pair.key, pair.value);
        } else {
            ignored.push_back(pair.line);
        }
    }
    std::sort(ignored.begin(), ignored.end());
    // The line is not echoed: it may be a pasted key.
    for (const int number : ignored) {
        consoleLine(file.filename().string() + " line " + std::to_string(number) +
                    " is not one of " + std::string{accessKeyIdName} + ", " +
                    std::string{secretAccessKeyName} + ", " + std::string{endpointName} + ", " +
                    std::string{attemptTimeoutName} + "; it is ignored");
    }
    return values;
}

} // namespace

Settings loadSettings(const std::filesystem::path& settingsFile) {
    const auto fileValues = readFile(settingsFile);
    const auto value = [&](std::string_view variable,
                           std::string_view name) -> std::optional<std::string> {
        if (auto fromEnvironment = environmentValue(variable)) {
            return fromEnvironment;
        }
        const auto found = fileValues.find(name);
        if (found == fileValues.end() || found->second.empty()) {
            return std::nullopt;
        }
        return found->second;
    };

    Settings settings;
    auto accessKeyId = value(accessKeyIdVariable, accessKeyIdName);
    auto secretAccessKey = value(secretAccessKeyVariable, secretAccessKeyName);
    if (accessKeyId && secretAccessKey) {
        settings.credentials =
            StaticCredentials{std::move(*accessKeyId), Secret{std::move(*secretAccessKey)}};
    } else if (accessKeyId || secretAccessKey) {
        consoleLine(std::string{accessKeyId
                                    ? "an access key id is set without its secret access key"
                                    : "a secret access key is set without its access key id"} +
                    "; the pair is not used");
    }
    if (auto endpoint = value(endpointVariable, endpointName)) {
        settings.endpoint = std::move(*endpoint);
    }
    if (const auto timeout = value(attemptTimeoutVariable, attemptTimeoutName)) {
        settings.attemptTimeout = attemptTimeoutFrom(*timeout);
    }
    return settings;
}

} // namespace storage
