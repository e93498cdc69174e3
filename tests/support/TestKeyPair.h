#pragma once

#include "platform/storage/StaticCredentials.h"

#include <string>
#include <string_view>

namespace testsupport {

// The key pair of the tests that need one in the shape of a real pair but are checked by no
// server that knows keys (a fault server, a settings file, a request's signature as sent).
inline constexpr std::string_view testAccessKeyId{"AKIAIOSFODNN7EXAMPLE"};
inline constexpr std::string_view testSecretAccessKey{"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};

inline storage::StaticCredentials testKeyPair() {
    return storage::StaticCredentials{std::string{testAccessKeyId},
                                      storage::Secret{std::string{testSecretAccessKey}}};
}

// The pair as settings.ini lines.
inline std::string testKeyPairSettings() {
    return "aws_access_key_id = " + std::string{testAccessKeyId} +
           "\naws_secret_access_key = " + std::string{testSecretAccessKey} + "\n";
}

} // namespace testsupport
