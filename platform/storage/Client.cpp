#include "platform/storage/Client.h"

#include "platform/storage/Console.h"
#include "platform/storage/Endpoint.h"
#include "platform/storage/Settings.h"
#include "platform/storage/Transfer.h"
#include "platform/storage/WorkerPool.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace storage {
namespace {

// Enough for a listing and a download at once next to a long continuation.
constexpr std::size_t threadCount = 2;

// A blank or a control character in a key would end up in the request's header lines, where a
// line feed starts a header of its own.
bool isFitForAHeader(std::string_view key) {
    return std::all_of(key.begin(), key.end(),
                       [](unsigned char c) { return c > 0x20 && c != 0x7F; });
}

Error configurationError(std::string message) {
    return Error{ErrorKind::Configuration, std::move(message)};
}

std::optional<Error> requestProblem(const std::string& bucket) {
    if (!isValidBucketName(bucket)) {
        return configurationError("\"" + bucket + "\" is not a bucket name");
    }
    return std::nullopt;
}

// Every request ends with a continuation call, even when something throws on the way.
template <typename Result, typename Run>
Result guarded(Run&& run) {
    try {
        return run();
    } catch (const std::exception& exception) {
        return Error{ErrorKind::Network,
                     std::string{"the request failed unexpectedly: "} + exception.what()};
    }
}

} // namespace

std::shared_ptr<Client> Client::make(const ServiceConfiguration& configuration) {
    return std::shared_ptr<Client>{new Client{configuration}};
}

Client::Client(const ServiceConfiguration& configuration)
    : m_pool{std::make_unique<WorkerPool>(threadCount)} {
    auto endpoint = configuration.endpoint().empty() ? Endpoint::forRegion(configuration.region())
                                                     : Endpoint::parse(configuration.endpoint());
    if (!initialiseHttpLibrary()) {
        m_configurationProblem = configurationError("the HTTP library could not be started");
    } else if (!endpoint.succeeded()) {
        m_configurationProblem = *endpoint.error();
    } else if (!configuration.credentials() || configuration.credentials()->accessKeyId.empty() ||
               configuration.credentials()->secretAccessKey.empty()) {
        m_configurationProblem = configurationError(
            "no credentials are set (" + std::string{accessKeyIdVariable} + " and " +
            std::string{secretAccessKeyVariable} + ", or " + std::string{accessKeyIdName} +
            " and " + std::string{secretAccessKeyName} + " in settings.ini)");
    } else if (!isFitForAHeader(configuration.credentials()->accessKeyId) ||
               !isFitForAHeader(configuration.credentials()->secretAccessKey.reveal())) {
        m_configurationProblem = configurationError(
            "the access key pair holds a blank or a control character; the pair is not used");
    } else {
        m_settings = std::make_shared<const TransferSettings>(
            TransferSettings{endpoint.result(), configuration.region(),
                             *configuration.credentials(), configuration.requestTimeout(),
                             configuration.resourceTimeout(), configuration.maxRetryCount()});
    }
}

Client::~Client() = default;

std::optional<Error> Client::refusal() {
    if (m_configurationProblem) {
        std::call_once(m_problemTold, [&] {
            consoleLine(m_configurationProblem->message + "; the bucket is not reached");
        });
    }
    return m_configurationProblem;
}

void Client::listObjects(ListObjectsRequest request, ListObjectsContinuation continuation) {
    auto problem = refusal();
    if (!problem) {
        problem = requestProblem(request.bucket);
    }
    m_pool->post([settings = m_settings, problem = std::move(problem), request = std::move(request),
                  continuation = std::move(continuation)](const std::atomic<bool>& stopping) {
        continuation(problem ? ListObjectsOutcome{*problem} : guarded<ListObjectsOutcome>([&] {
            return runListObjects(*settings, request, stopping);
        }));
    });
}

void Client::download(DownloadRequest request, DownloadContinuation continuation) {
    auto problem = refusal();
    if (!problem) {
        problem = requestProblem(request.bucket);
    }
    if (!problem && request.key.empty()) {
        problem = configurationError("a download needs an object key");
    }
    if (!problem && !request.target.has_filename()) {
        problem = configurationError("the download target \"" + request.target.string() +
                                     "\" names no file");
    }
    m_pool->post([settings = m_settings, problem = std::move(problem), request = std::move(request),
                  continuation = std::move(continuation)](const std::atomic<bool>& stopping) {
        continuation(problem ? DownloadOutcome{*problem} : guarded<DownloadOutcome>([&] {
            return runDownload(*settings, request, stopping);
        }));
    });
}

} // namespace storage
