#pragma once

#include "platform/storage/Download.h"
#include "platform/storage/Endpoint.h"
#include "platform/storage/ListObjects.h"
#include "platform/storage/StaticCredentials.h"

#include <atomic>
#include <chrono>
#include <string>

namespace storage {

// Everything one request needs, fixed when the client is made.
struct TransferSettings {
    Endpoint endpoint;
    std::string region;
    StaticCredentials credentials;
    std::chrono::milliseconds requestTimeout;
    std::chrono::milliseconds resourceTimeout;
    int maxRetryCount;
};

// Both run the whole request, its retries included, on the calling thread; `stopping` aborts it.
ListObjectsOutcome runListObjects(const TransferSettings& settings,
                                  const ListObjectsRequest& request,
                                  const std::atomic<bool>& stopping);
DownloadOutcome runDownload(const TransferSettings& settings, const DownloadRequest& request,
                            const std::atomic<bool>& stopping);

// Once per process, before any handle is made; false when the library cannot start.
bool initialiseHttpLibrary();

} // namespace storage
