#pragma once

#include "platform/storage/StaticCredentials.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace storage {

// The storage settings of one installation. The key pair never lives in the source: it comes
// from the environment or from the settings file in the app's home, the environment winning
// name by name.
struct Settings {
    // Set only when both halves of the pair are set.
    std::optional<StaticCredentials> credentials{};
    // Empty: the region's own S3 endpoint.
    std::string endpoint{};
    // The longest one attempt of a request may take; unset: the client's own default.
    std::optional<std::chrono::seconds> attemptTimeout{};
};

inline constexpr std::string_view accessKeyIdVariable{"TRANSMITTER_FINDER_AWS_ACCESS_KEY_ID"};
inline constexpr std::string_view secretAccessKeyVariable{
    "TRANSMITTER_FINDER_AWS_SECRET_ACCESS_KEY"};
inline constexpr std::string_view endpointVariable{"TRANSMITTER_FINDER_S3_ENDPOINT"};
inline constexpr std::string_view attemptTimeoutVariable{"TRANSMITTER_FINDER_S3_TIMEOUT"};

inline constexpr std::string_view accessKeyIdName{"aws_access_key_id"};
inline constexpr std::string_view secretAccessKeyName{"aws_secret_access_key"};
inline constexpr std::string_view endpointName{"s3_endpoint"};
inline constexpr std::string_view attemptTimeoutName{"s3_timeout"};
// The range of the attempt time-out, in whole seconds.
inline constexpr std::chrono::seconds shortestAttemptTimeout{1};
inline constexpr std::chrono::seconds longestAttemptTimeout{3600};

// Reads the environment and the settings file (lines "name = value", blank lines and lines
// starting with '#' or ';' ignored). A missing file is no error; an unreadable file, a line
// that is not a known setting, a half key pair and a time-out that is not a whole number of
// seconds within its range are each told in one console line, which never holds a value.
Settings loadSettings(const std::filesystem::path& settingsFile);

} // namespace storage
