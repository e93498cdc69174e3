#pragma once

#include "platform/storage/Outcome.h"

#include <string>
#include <string_view>

namespace storage {

// Where requests go. The region's own S3 endpoint names the bucket in the host name; any other
// server is addressed with the bucket as the first path segment, which every S3-compatible
// server understands.
class Endpoint {
public:
    // The region's own endpoint, https://s3.<region>.amazonaws.com.
    static Outcome<Endpoint> forRegion(std::string_view region);
    // "https://host[:port][/]" for any host, or "http://host[:port][/]" only when the host is a
    // loopback address as written (127.0.0.0/8 in canonical dotted decimal, localhost, [::1]):
    // plain http must never leave the machine.
    static Outcome<Endpoint> parse(std::string_view url);

    const std::string& scheme() const { return m_scheme; }
    const std::string& host() const { return m_host; }
    int port() const { return m_port; } // 0: the scheme's own port
    bool bucketInHostName() const { return m_bucketInHostName; }
    // Requests to a loopback host never go through a proxy, which could carry them off the
    // machine.
    bool isLoopback() const { return m_loopback; }

    // The URL of a bucket (empty key) or of one of its objects; the key is percent-encoded
    // segment by segment, its '/' kept.
    std::string url(std::string_view bucket, std::string_view key) const;

private:
    std::string m_scheme{};
    std::string m_host{};
    int m_port{0};
    bool m_bucketInHostName{false};
    bool m_loopback{false};
};

// S3's rules for a bucket name: 3 to 63 characters of lower-case letters, digits, '.' and '-',
// starting and ending with a letter or digit.
bool isValidBucketName(std::string_view bucket);

// Every byte except the unreserved characters (A-Z a-z 0-9 - _ . ~) and '/' percent-encoded, as
// S3 expects in a signed path.
std::string encodeKeyPath(std::string_view key);

} // namespace storage
