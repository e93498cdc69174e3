#pragma once

#include <ostream>
#include <string>

namespace storage {

enum class ErrorKind {
    Configuration, // no key pair, an endpoint or request the client refuses; nothing was sent
    Network,       // connection refused or lost, a body cut off, a certificate that fails
    Timeout,       // the request or resource time-out ran out
    Http,          // the server answered with a status other than 200
    Response,      // a 200 answer that is not what the request asks for
    File,          // the download's local file could not be written or put in place
    Cancelled,     // the client was shut down before the request ended
};

inline std::ostream& operator<<(std::ostream& out, ErrorKind kind) {
    constexpr const char* names[] = {"Configuration", "Network", "Timeout",  "Http",
                                     "Response",      "File",    "Cancelled"};
    return out << names[static_cast<int>(kind)];
}

struct Error {
    ErrorKind kind{ErrorKind::Network};
    std::string message{};
    long httpStatus{0}; // the server's status when kind is Http, otherwise 0
};

} // namespace storage
