#pragma once

#include "platform/storage/Download.h"
#include "platform/storage/ListObjects.h"

#include <atomic>
#include <chrono>

// Keeps Documents/coordinates.csv in step with the bucket. A check lists the bucket, downloads
// the first object that is missing in Documents or newer than the local list (the first object
// at all while the last download is marked as not completed), and hands over to the import.
// Every check ends with exactly one "loadingDataFinished": the import's own, or one posted on
// the main queue when no import is owed. Failures are never shown: a failed listing or
// download is retried once per process, and after that the stored list is imported.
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

    static bool isCloudCheckRunning() { return cloudCheckRunning.load(); }
    static bool isCloudRetryUsed() { return cloudRetryUsed.load(); }

    // For tests only: the client's time-outs that awsConnection uses from then on, so that a
    // silent server is given up on quickly.
    static void setTimeoutsForTesting(std::chrono::milliseconds requestTimeout,
                                      std::chrono::milliseconds resourceTimeout);
    // For tests only, on the main thread: waits (draining the main queue) until no check runs,
    // then forgets the client, the activation subscription, the process's flags and any
    // time-outs set for testing, as a new process would start. False, with nothing reset,
    // when a check is still running after `wait`.
    static bool resetForTesting(std::chrono::milliseconds wait);

private:
    static void listBucket();
    static void onBucketListed(const storage::ListObjectsOutcome& listing);
    static void onFileDownloaded(const storage::DownloadOutcome& downloaded);
    static void postLoadingDataFinished();
    // Imports the list on this thread; the check has ended when it returns.
    static void importList();

    // The one retry of the process has been used.
    static inline std::atomic<bool> cloudRetryUsed{false};
    // A check is under way: set on the main thread, cleared on whichever thread ends it.
    static inline std::atomic<bool> cloudCheckRunning{false};
};
