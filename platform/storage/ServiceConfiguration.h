#pragma once

#include "platform/storage/StaticCredentials.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace storage {

// How the client reaches the service: region, key pair, endpoint, time-outs and its own retries.
class ServiceConfiguration {
public:
    // Without credentials every request fails at once, as an unreachable service would.
    ServiceConfiguration(std::string region, std::optional<StaticCredentials> credentials)
        : m_region{std::move(region)}, m_credentials{std::move(credentials)} {}

    const std::string& region() const { return m_region; }
    const std::optional<StaticCredentials>& credentials() const { return m_credentials; }

    // Empty: the region's own S3 endpoint. See Endpoint::parse for what else is taken.
    const std::string& endpoint() const { return m_endpoint; }
    void setEndpoint(std::string endpoint) { m_endpoint = std::move(endpoint); }

    // The longest wait for a connection, and the longest time with no byte arriving (counted
    // in whole seconds, at least one, once connected).
    std::chrono::milliseconds requestTimeout() const { return m_requestTimeout; }
    void setRequestTimeout(std::chrono::milliseconds timeout) {
        m_requestTimeout = atLeastOne(timeout);
    }

    // The longest time one attempt of a request may take as a whole.
    std::chrono::milliseconds resourceTimeout() const { return m_resourceTimeout; }
    void setResourceTimeout(std::chrono::milliseconds timeout) {
        m_resourceTimeout = atLeastOne(timeout);
    }

    // How often a request is sent again after a connection failure, a time-out or a 5xx status;
    // never after any other answer.
    int maxRetryCount() const { return m_maxRetryCount; }
    void setMaxRetryCount(int count) { m_maxRetryCount = count < 0 ? 0 : count; }

private:
    // A time-out of zero would mean none at all to the HTTP library.
    static std::chrono::milliseconds atLeastOne(std::chrono::milliseconds timeout) {
        return std::max(timeout, std::chrono::milliseconds{1});
    }

    std::string m_region;
    std::optional<StaticCredentials> m_credentials;
    std::string m_endpoint{};
    std::chrono::milliseconds m_requestTimeout{std::chrono::seconds{30}};
    std::chrono::milliseconds m_resourceTimeout{std::chrono::seconds{30}};
    int m_maxRetryCount{1};
};

} // namespace storage
