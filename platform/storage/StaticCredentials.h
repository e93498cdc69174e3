#pragma once

#include "platform/storage/Secret.h"

#include <ostream>
#include <string>

namespace storage {

// A fixed access key pair, as handed out for one user of the service.
struct StaticCredentials {
    std::string accessKeyId{};
    Secret secretAccessKey{};

    friend bool operator==(const StaticCredentials&, const StaticCredentials&) = default;
    // Neither half is printed: a key pair in a failure message is a key pair in a log.
    friend std::ostream& operator<<(std::ostream& out, const StaticCredentials&) {
        return out << "[key pair redacted]";
    }
};

} // namespace storage
