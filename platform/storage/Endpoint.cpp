#include "platform/storage/Endpoint.h"

#include <algorithm>
#include <charconv>

namespace storage {
namespace {

// ASCII only, whatever the process's locale says about bytes above 127.
bool isLower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isAlnum(unsigned char c) {
    return isLower(c) || isDigit(c) || (c >= 'A' && c <= 'Z');
}
bool isHexDigit(unsigned char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Error refused(std::string message) {
    return Error{ErrorKind::Configuration, std::move(message)};
}

std::string lowered(std::string_view text) {
    std::string result{text};
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return result;
}

// 0 to 255 in its one canonical form: no leading zero, which some readers take as octal.
bool isDecimalOctet(std::string_view text) {
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) {
        return false;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value <= 255;
}

// 127.x.y.z, all four parts canonical decimal.
bool isLoopbackIpv4(std::string_view host) {
    std::string_view rest = host;
    for (int part = 0; part < 4; ++part) {
        const auto dot = rest.find('.');
        const auto octet = rest.substr(0, dot);
        if (!isDecimalOctet(octet) || (part == 0 && octet != "127")) {
            return false;
        }
        if (part < 3) {
            if (dot == std::string_view::npos) {
                return false;
            }
            rest.remove_prefix(dot + 1);
        } else if (dot != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Only a host that is loopback as written counts: anything else may be looked up elsewhere.
bool isLoopbackHost(std::string_view host) {
    return host == "localhost" || host == "[::1]" || isLoopbackIpv4(host);
}

bool isHostName(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') {
        return false;
    }
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return isAlnum(c) || c == '.' || c == '-'; });
}

bool isBracketedIpv6(std::string_view host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') {
        return false;
    }
    const auto inner = host.substr(1, host.size() - 2);
    return std::all_of(inner.begin(), inner.end(),
                       [](unsigned char c) { return isHexDigit(c) || c == ':' || c == '.'; });
}

// The URL as a message may show it: a user part, which may hold a password, is left out.
std::string shownUrl(std::string_view url) {
    const auto separator = url.find("://");
    const auto at = url.rfind('@');
    if (separator == std::string_view::npos || at == std::string_view::npos || at < separator) {
        return std::string{url};
    }
    return std::string{url.substr(0, separator + 3)} + "[redacted]" + std::string{url.substr(at)};
}

} // namespace

Outcome<Endpoint> Endpoint::forRegion(std::string_view region) {
    const bool plain =
        !region.empty() && std::all_of(region.begin(), region.end(), [](unsigned char c) {
            return isLower(c) || isDigit(c) || c == '-';
        });
    if (!plain) {
        return refused("the region \"" + std::string{region} + "\" is not a region name");
    }
    Endpoint endpoint;
    endpoint.m_scheme = "https";
    endpoint.m_host = "s3." + std::string{region} + ".amazonaws.com";
    endpoint.m_bucketInHostName = true;
    return endpoint;
}

Outcome<Endpoint> Endpoint::parse(std::string_view url) {
    const auto shown = "the S3 endpoint \"" + shownUrl(url) + "\" ";
    const auto separator = url.find("://");
    if (separator == std::string_view::npos) {
        return refused(shown + "is not a URL of the form https://host[:port]");
    }
    Endpoint endpoint;
    endpoint.m_scheme = lowered(url.substr(0, separator));
    if (endpoint.m_scheme != "https" && endpoint.m_scheme != "http") {
        return refused(shown + "uses neither https nor http");
    }
    std::string_view authority = url.substr(separator + 3);
    if (!authority.empty() && authority.back() == '/') {
        authority.remove_suffix(1);
    }
    if (authority.find_first_of("/?#@") != std::string_view::npos) {
        return refused(shown + "may name only a host and a port, no path, query or user");
    }

    std::string_view host = authority;
    std::string_view port;
    const auto bracketEnd = authority.find(']');
    const auto colon = authority.find(':', bracketEnd == std::string_view::npos ? 0 : bracketEnd);
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    endpoint.m_host = lowered(host);
    if (!isHostName(endpoint.m_host) && !isBracketedIpv6(endpoint.m_host)) {
        return refused(shown + "does not name a host");
    }
    if (colon != std::string_view::npos) {
        const auto [end, error] =
            std::from_chars(port.data(), port.data() + port.size(), endpoint.m_port);
        if (port.empty() || error != std::errc{} || end != port.data() + port.size() ||
            endpoint.m_port < 1 || endpoint.m_port > 65535) {
            return refused(shown + "has no port number from 1 to 65535 after its ':'");
        }
    }
    endpoint.m_loopback = isLoopbackHost(endpoint.m_host);
    if (endpoint.m_scheme == "http" && !endpoint.m_loopback) {
        return refused(shown + "uses plain http for a host off this machine; use https");
    }
    return endpoint;
}

std::string Endpoint::url(std::string_view bucket, std::string_view key) const {
    std::string result = m_scheme + "://";
    if (m_bucketInHostName) {
        result.append(bucket).append(".");
    }
    result.append(m_host);
    if (m_port != 0) {
        result.append(":").append(std::to_string(m_port));
    }
    result.append("/");
    if (!m_bucketInHostName) {
        result.append(bucket);
        if (!key.empty()) {
            result.append("/");
        }
    }
    result.append(encodeKeyPath(key));
    return result;
}

bool isValidBucketName(std::string_view bucket) {
    if (bucket.size() < 3 || bucket.size() > 63) {
        return false;
    }
    const auto edge = [](unsigned char c) { return isLower(c) || isDigit(c); };
    return edge(bucket.front()) && edge(bucket.back()) &&
           std::all_of(bucket.begin(), bucket.end(),
                       [&](unsigned char c) { return edge(c) || c == '.' || c == '-'; });
}

std::string encodeKeyPath(std::string_view key) {
    constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(key.size());
    for (const unsigned char c : key) {
        if (isAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(hex[c >> 4]);
            result.push_back(hex[c & 0x0F]);
        }
    }
    return result;
}

} // namespace storage
