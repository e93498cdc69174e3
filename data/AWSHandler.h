#pragma once

#include "platform/storage/Download.h"
#include "platform/storage/ListObjects.h"

#include <atomic>
#include <chrono>
#include <functional>

// Keeps Documents/coordinates.csv in step with the bucket. A check lists the bucket, downloads
// the first object that is missing in Documents or newer than its file there (the first object
// at all while the last download is marked as not completed), and hands over to the import.
// Keys that name no file in Documents, or name the store or its journals, are passed over.
// Every check ends with exactly one "loadingDataFinished": the import's own, or one posted on
// the main queue when no import is owed. Failures are never shown: a failed listing or
// download is retried once per process, and after that the stored list is imported. A step
// that throws ends its check all the same, with one post and the check no longer running.
//
// One check runs at a time. The first listing of a check is sent from the main thread; every
// later step, the import included, runs on the storage client's threads.
class AWSHandler {
public:
    AWSHandler() = delete;

    // Main thread, once per process: configures the storage client from the settings, starts
    // a check and starts one again at every activation of the application.
    static void awsConnection();
    // Main thread: starts a check unless one is under way.
    static void updateFileIfNeeded();
    // A thread of the storage client: downloads one object and goes on with onFileDownloaded.
    static void download(storage::DownloadRequest request);

    // What awsConnection gives the storage client: the longest one attempt of a request may
    // take unless the settings say otherwise, and how often a failed attempt is sent again.
    static constexpr std::chrono::milliseconds standardAttemptTimeout = std::chrono::seconds{30};
    static constexpr int maxRetryCount = 1;
    // The longest a check waits for the network when one attempt takes at most `attempt`: a
    // listing and a download, and both again after the process's one retry, each request with
    // all its attempts.
    static constexpr std::chrono::milliseconds
    longestCheckOnNetwork(std::chrono::milliseconds attempt) {
        return 2 * 2 * (1 + maxRetryCount) * attempt;
    }
    // Main thread: the same for the attempt time-out that awsConnection gives the client, so
    // that whoever waits for a check waits by the same figures.
    static std::chrono::milliseconds longestCheckOnNetwork();

    static bool isCloudCheckRunning() { return cloudCheckRunning.load(); }
    static bool isCloudRetryUsed() { return cloudRetryUsed.load(); }

    // For tests only: the client's time-outs that awsConnection uses from then on, so that a
    // silent server is given up on quickly.
    static void setTimeoutsForTesting(std::chrono::milliseconds requestTimeout,
                                      std::chrono::milliseconds resourceTimeout);
    // For tests only, on the main thread: waits (draining the main queue) until no check runs,
    // then forgets the client, the activation subscription, the process's flags, the settings
    // read and any time-outs set for testing, as a new process would start. False, with nothing
    // reset, when a check is still running after `wait`.
    static bool resetForTesting(std::chrono::milliseconds wait);

private:
    // Runs one step of a check; when it throws, the check ends there.
    static void runStep(const char* step, const std::function<void()>& run);
    static void endCheckAfterFailure();
    static void listBucket();
    static void onBucketListed(const storage::ListObjectsOutcome& listing);
    static void onFileDownloaded(const storage::DownloadOutcome& downloaded);
    static void postLoadingDataFinished();
    // A failed listing or download: the process's one retry lists again; after it, the stored
    // list is imported with "fileDownloadAborted" set.
    static void retryOrImportStoredList();
    // Imports the list on this thread; the check has ended when it returns.
    static void importList();

    // The one retry of the process has been used.
    static inline std::atomic<bool> cloudRetryUsed{false};
    // A check is under way: set on the main thread, cleared on whichever thread ends it.
    static inline std::atomic<bool> cloudCheckRunning{false};
};
