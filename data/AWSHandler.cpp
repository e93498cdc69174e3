#include "data/AWSHandler.h"

#include "data/TransmittersDatabase.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/storage/Console.h"
#include "platform/storage/ServiceConfiguration.h"
#include "platform/storage/ServiceManager.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* bucket = "kvarnelbux";
constexpr const char* region = "eu-west-1";
constexpr const char* storeFileName = "TransmittersDB.sqlite";
constexpr const char* databaseNeedsUpdate = "databaseNeedsUpdate";
constexpr const char* fileDownloadAborted = "fileDownloadAborted";
constexpr const char* loadingDataFinished = "loadingDataFinished";

// The identity AWSHandler subscribes to activations with; the class has no instance.
const char activationObserver = 0;

// Main thread only. Set for testing, they win over the settings.
std::optional<std::chrono::milliseconds> g_requestTimeout;
std::optional<std::chrono::milliseconds> g_resourceTimeout;

// Main thread only. Read once per process: what is wrong in them is told once, and the walk's
// wait and the client take their time-outs from the same reading.
std::optional<storage::Settings> g_settings;

const storage::Settings& settings() {
    if (!g_settings) {
        g_settings = storage::loadSettings(foundation::AppHome::settingsFile());
    }
    return *g_settings;
}

std::chrono::milliseconds settingsAttemptTimeout() {
    const auto& attempt = settings().attemptTimeout;
    return attempt ? std::chrono::milliseconds{*attempt} : AWSHandler::standardAttemptTimeout;
}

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

// The store that the app has open, and the journals SQLite keeps beside it under its name.
bool namesTheStore(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string store = storeFileName;
    return name == store || name == store + "-wal" || name == store + "-shm" ||
           name == store + "-journal";
}

// Whether `path` is `folder` or lies below it; both canonical.
bool liesWithin(const fs::path& path, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
           folder.end();
}

// The file in Documents that an object's key names, or nothing when it names none: a key that
// names a folder (an empty key, one ending in '/' as S3's folder markers do, or one that is
// Documents itself once its "." and ".." are resolved), a key whose file would lie outside
// Documents (an absolute key, one that climbs out, or one whose folder is reached through a
// symbolic link that leads out), and a key that names the open store or one of its journals.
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
    if (realFolder == realDocuments && namesTheStore(target)) {
        return std::nullopt;
    }
    return target;
}

// Each object is compared with its own file: were every object compared with the list's date,
// an object newer than the list would be fetched again at every check (one download per check)
// and the list behind it never refreshed. A file whose date cannot be read is not counted older.
bool isNewerThanFile(std::chrono::sys_seconds lastModified,
                     const std::optional<std::chrono::system_clock::time_point>& fileDate) {
    return fileDate && lastModified > *fileDate;
}

// The server's answers told in the running check. The steps of a check follow one another, but
// on different threads.
std::mutex g_toldMutex;
std::vector<std::string> g_told;

void forgetAnswersTold() {
    std::lock_guard lock{g_toldMutex};
    g_told.clear();
}

// The server's own answer (a wrong key pair says so) is worth a line: it tells a bad key from a
// dead network. The message holds the status and the server's error code, never the key pair.
// The retried listing of the same check gets the same answer, which is told only once.
void tellServersAnswer(const storage::Error* error) {
    if (!error || error->kind != storage::ErrorKind::Http) {
        return;
    }
    std::lock_guard lock{g_toldMutex};
    if (std::find(g_told.begin(), g_told.end(), error->message) == g_told.end()) {
        g_told.push_back(error->message);
        storage::consoleLine(error->message);
    }
}

} // namespace

void AWSHandler::awsConnection() {
    storage::ServiceConfiguration configuration{region, settings().credentials};
    configuration.setEndpoint(settings().endpoint);
    configuration.setRequestTimeout(g_requestTimeout.value_or(settingsAttemptTimeout()));
    configuration.setResourceTimeout(g_resourceTimeout.value_or(settingsAttemptTimeout()));
    configuration.setMaxRetryCount(maxRetryCount);
    storage::ServiceManager::setDefaultConfiguration(configuration);
    // A download that the end of an earlier run cut off may have left its unfinished file.
    storage::removeUnfinishedDownloads(foundation::AppHome::documentsDirectory());

    updateFileIfNeeded();

    // Never ended: every activation of the process starts a check when none is under way.
    foundation::NotificationCenter::defaultCenter().addObserver(
        &activationObserver, ui::applicationDidBecomeActiveNotification,
        [](const foundation::Notification&) { updateFileIfNeeded(); });
}

std::chrono::milliseconds AWSHandler::longestCheckOnNetwork() {
    // The resource time-out bounds an attempt as a whole.
    return longestCheckOnNetwork(g_resourceTimeout.value_or(settingsAttemptTimeout()));
}

void AWSHandler::updateFileIfNeeded() {
    if (cloudCheckRunning.exchange(true)) {
        return;
    }
    forgetAnswersTold();
    runStep("the listing", [] { listBucket(); });
}

void AWSHandler::runStep(const char* step, const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& exception) {
        storage::consoleLine(std::string{step} + " of the list check failed: " + exception.what());
        endCheckAfterFailure();
    } catch (...) {
        storage::consoleLine(std::string{step} + " of the list check failed");
        endCheckAfterFailure();
    }
}

void AWSHandler::endCheckAfterFailure() {
    // The step threw before it handed the check on (the import ends the check itself, whatever
    // throws in it), so nothing has been posted yet.
    try {
        dispatch::mainQueue().async([] { postLoadingDataFinished(); });
        return;
    } catch (const std::exception& exception) {
        storage::consoleLine(std::string{"the end of the list check is posted here: "} +
                             exception.what());
    }
    try {
        foundation::NotificationCenter::defaultCenter().post(loadingDataFinished);
    } catch (const std::exception& exception) {
        storage::consoleLine(std::string{"an observer of the list check's end failed: "} +
                             exception.what());
    }
    cloudCheckRunning = false;
}

void AWSHandler::listBucket() {
    const auto client = storage::ServiceManager::defaultClient();
    if (!client) {
        // Nothing configured the client: the listing fails like one that found no service.
        onBucketListed(storage::Error{storage::ErrorKind::Configuration,
                                      "the storage client is not configured"});
        return;
    }
    client->listObjects(storage::ListObjectsRequest{bucket},
                        [](const storage::ListObjectsOutcome& listing) {
                            runStep("the listing's step", [&] { onBucketListed(listing); });
                        });
}

void AWSHandler::onBucketListed(const storage::ListObjectsOutcome& listing) {
    if (!listing.succeeded()) {
        tellServersAnswer(listing.error());
        retryOrImportStoredList();
        return;
    }

    auto& files = foundation::FileManager::defaultManager();
    const auto documents = foundation::AppHome::documentsDirectory();
    for (const auto& object : listing.result().contents) {
        const auto target = targetInDocuments(documents, object.key);
        if (!target) {
            continue;
        }
        const bool chosen = !files.fileExistsAtPath(*target) ||
                            isNewerThanFile(object.lastModified, files.modificationDate(*target)) ||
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

void AWSHandler::retryOrImportStoredList() {
    if (!cloudRetryUsed.exchange(true)) {
        listBucket();
        return;
    }
    setFlag(fileDownloadAborted, true);
    importList();
}

void AWSHandler::download(storage::DownloadRequest request) {
    const auto client = storage::ServiceManager::defaultClient();
    if (!client) {
        onFileDownloaded(storage::Error{storage::ErrorKind::Configuration,
                                        "the storage client is not configured"});
        return;
    }
    client->download(std::move(request), [](const storage::DownloadOutcome& downloaded) {
        runStep("the download's step", [&] { onFileDownloaded(downloaded); });
    });
}

void AWSHandler::onFileDownloaded(const storage::DownloadOutcome& downloaded) {
    if (!downloaded.succeeded()) {
        tellServersAnswer(downloaded.error());
        // "fileDownloadAborted" is set, so a new listing takes its first object.
        retryOrImportStoredList();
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
    // The import posts its one "loadingDataFinished" whatever fails inside it, so what throws
    // here comes from that post's observers or after it: the check has ended all the same.
    try {
        TransmittersDatabase::transmittersDatabase()->updateTransmitters();
    } catch (const std::exception& exception) {
        storage::consoleLine(std::string{"the end of the import failed: "} + exception.what());
    } catch (...) {
        storage::consoleLine("the end of the import failed");
    }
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
    g_settings.reset();
    g_requestTimeout.reset();
    g_resourceTimeout.reset();
    return true;
}
