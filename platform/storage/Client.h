#pragma once

#include "platform/storage/Download.h"
#include "platform/storage/ListObjects.h"
#include "platform/storage/ServiceConfiguration.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace storage {

struct TransferSettings;
class WorkerPool;

// An S3 client: requests signed with AWS Signature Version 4, sent from the client's own
// threads. Each request ends exactly once, with a result or an error, within its time-outs and
// retries, and its continuation runs on one of the client's threads, never on the caller's.
class Client {
public:
    using ListObjectsContinuation = std::function<void(const ListObjectsOutcome&)>;
    using DownloadContinuation = std::function<void(const DownloadOutcome&)>;

    // A configuration the client cannot use (no key pair, an endpoint it refuses) still makes a
    // client: every request then fails at once with that reason, told once on the console.
    static std::shared_ptr<Client> make(const ServiceConfiguration& configuration);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // ListObjects, first page only.
    void listObjects(ListObjectsRequest request, ListObjectsContinuation continuation);
    // GetObject into request.target: the body goes to a temporary file beside the target, which
    // replaces the target only when the whole body has arrived with status 200. After an error
    // the target is as it was and no temporary file is left.
    void download(DownloadRequest request, DownloadContinuation continuation);

private:
    explicit Client(const ServiceConfiguration& configuration);
    // The reason no request can be sent, told on the console the first time.
    std::optional<Error> refusal();

    std::shared_ptr<const TransferSettings> m_settings{};
    std::optional<Error> m_configurationProblem{};
    std::once_flag m_problemTold{};
    // Last, so that its threads are stopped and joined before anything else goes.
    std::unique_ptr<WorkerPool> m_pool;
};

} // namespace storage
