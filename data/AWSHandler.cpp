#include "data/AWSHandler.h"

#include "data/TransmittersDatabase.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/storage/ServiceConfiguration.h"
#include "platform/storage/ServiceManager.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* bucket = "kvarnelbux";
constexpr const char* region = "eu-west-1";
constexpr const char* listFileName = "coordinates.csv";
constexpr const char* databaseNeedsUpdate = "databaseNeedsUpdate";
constexpr const char* fileDownloadAborted = "fileDownloadAborted";
constexpr const char* loadingDataFinished = "loadingDataFinished";
constexpr std::chrono::milliseconds standardTimeout = 30s;
constexpr int maxRetryCount = 1;

// The identity AWSHandler subscribes to activations with; the class has no instance.
const char activationObserver = 0;

// Main thread only.
std::chrono::milliseconds g_requestTimeout = standardTimeout;
std::chrono::milliseconds g_resourceTimeout = standardTimeout;

void setFlag(const char* key, bool value) {
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setBoolForKey(value, key);
    // A file that cannot be written is told on the console by the defaults themselves; the
    // value still holds for the rest of this process.
    defaults.synchronize();
}

bool flag(const char* key) {
    return foundation::UserDefaults::standardUserDefaults().boolForKey(key);
}

// Whether `path` is `folder` or lies below it; both canonical.
bool liesWithin(const fs::path& path, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
           folder.end();
}

// The file in Documents that an object's key names, or nothing when it names none: a key that
// names a folder (an empty key, one ending in '/' as S3's folder markers do, or one that is
// Documents itself once its "." and ".." are resolved), and a key whose file would lie outside
// Documents (an absolute key, one that climbs out, or one whose folder is reached through a
// symbolic link that leads out).
std::optional<fs::path> targetInDocuments(const fs::path& documents, const std::string& key) {
    const fs::path target = (documents / key).lexically_normal();
    if (!target.has_filename()) {
        return std::nullopt;
    }
    std::error_code error;
    const auto realDocuments = fs::canonical(documents, error);
    if (error) {
        return std::nullopt;
    }
    const auto realFolder = fs::weakly_canonical(target.parent_path(), error);
    if (error || !liesWithin(realFolder, realDocuments)) {
        return std::nullopt;
    }
    return target;
}

// No local list date: an object whose file exists is not counted as newer. Each check
// downloads one object only, so counting it would download the same first object at every
// check, and a missing list further down the listing would never be reached.
bool isNewerThanList(std::chrono::sys_seconds lastModified,
                     const std::optional<std::chrono::system_clock::time_point>& listDate) {
    return listDate && lastModified > *listDate;
}

} // namespace

void AWSHandler::awsConnection() {
    const auto settings = storage::loadSettings(foundation::AppHome::settingsFile());
    storage::ServiceConfiguration configuration{region, settings.credentials};
    configuration.setEndpoint(settings.endpoint);
    configuration.setRequestTimeout(g_requestTimeout);
    configuration.setResourceTimeout(g_resourceTimeout);
    configuration.setMaxRetryCount(maxRetryCount);
    storage::ServiceManager::setDefaultConfiguration(configuration);

    updateFileIfNeeded();

    // Never ended: every activation of the process starts a check when none is under way.
    foundation::NotificationCenter::defaultCenter().addObserver(
        &activationObserver, ui::applicationDidBecomeActiveNotification,
        [](const foundation::Notification&) { updateFileIfNeeded(); });
}

void AWSHandler::updateFileIfNeeded() {
    if (cloudCheckRunning.exchange(true)) {
        return;
    }
    listBucket();
}

void AWSHandler::listBucket() {
    const auto client = storage::ServiceManager::defaultClient();
    if (!client) {
        // Nothing configured the client: the listing fails like one that found no service.
        onBucketListed(storage::Error{storage::ErrorKind::Configuration,
                                      "the storage client is not configured"});
        return;
    }
    client->listObjects(
        storage::ListObjectsRequest{bucket},
        [](const storage::ListObjectsOutcome& listing) { onBucketListed(listing); });
}

void AWSHandler::onBucketListed(const storage::ListObjectsOutcome& listing) {
    if (!listing.succeeded()) {
        if (!cloudRetryUsed.exchange(true)) {
            listBucket();
            return;
        }
        setFlag(fileDownloadAborted, true);
        importList();
        return;
    }

    auto& files = foundation::FileManager::defaultManager();
    const auto documents = foundation::AppHome::documentsDirectory();
    for (const auto& object : listing.result().contents) {
        const auto listDate = files.modificationDate(documents / listFileName);
        const auto target = targetInDocuments(documents, object.key);
        if (!target) {
            continue;
        }
        const bool chosen = !files.fileExistsAtPath(*target) ||
                            isNewerThanList(object.lastModified, listDate) ||
                            flag(fileDownloadAborted);
        if (!chosen) {
            continue;
        }
        storage::DownloadRequest request{bucket, object.key, *target};
        setFlag(databaseNeedsUpdate, true);
        setFlag(fileDownloadAborted, true);
        std::string error;
        if (!files.createDirectoryAtPath(target->parent_path(), &error)) {
            // The object cannot be put in its place: a failed download, on the same road.
            onFileDownloaded(storage::Error{storage::ErrorKind::File, error});
            return;
        }
        download(std::move(request));
        return;
    }

    if (flag(databaseNeedsUpdate)) {
        importList();
    } else {
        dispatch::mainQueue().async([] { postLoadingDataFinished(); });
    }
}

void AWSHandler::download(storage::DownloadRequest request) {
    const auto client = storage::ServiceManager::defaultClient();
    if (!client) {
        onFileDownloaded(storage::Error{storage::ErrorKind::Configuration,
                                        "the storage client is not configured"});
        return;
    }
    client->download(std::move(request), [](const storage::DownloadOutcome& downloaded) {
        onFileDownloaded(downloaded);
    });
}

void AWSHandler::onFileDownloaded(const storage::DownloadOutcome& downloaded) {
    if (!downloaded.succeeded()) {
        if (!cloudRetryUsed.exchange(true)) {
            // "fileDownloadAborted" is set, so the new listing takes its first object.
            listBucket();
            return;
        }
        setFlag(fileDownloadAborted, true);
        importList();
        return;
    }
    setFlag(fileDownloadAborted, false);
    importList();
}

void AWSHandler::postLoadingDataFinished() {
    foundation::NotificationCenter::defaultCenter().post(loadingDataFinished);
    cloudCheckRunning = false;
}

void AWSHandler::importList() {
    TransmittersDatabase::transmittersDatabase()->updateTransmitters();
    cloudCheckRunning = false;
}

void AWSHandler::setTimeoutsForTesting(std::chrono::milliseconds requestTimeout,
                                       std::chrono::milliseconds resourceTimeout) {
    g_requestTimeout = requestTimeout;
    g_resourceTimeout = resourceTimeout;
}

bool AWSHandler::resetForTesting(std::chrono::milliseconds wait) {
    if (!dispatch::mainQueue().runUntil([] { return !cloudCheckRunning; }, wait)) {
        return false;
    }
    foundation::NotificationCenter::defaultCenter().removeObserver(
        &activationObserver, ui::applicationDidBecomeActiveNotification);
    storage::ServiceManager::resetDefault();
    cloudRetryUsed = false;
    g_requestTimeout = standardTimeout;
    g_resourceTimeout = standardTimeout;
    return true;
}
