#pragma once

#include "platform/storage/StaticCredentials.h"
#include "tests/data/DataTestSupport.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace awstest {

using namespace std::chrono_literals;

constexpr const char* bucket = "kvarnelbux";

// A header and two transmitters: the list a device already holds.
extern const std::string oldList;
// A header and three other transmitters: the list the bucket holds.
extern const std::string newList;
std::vector<std::string> namesIn(const std::string& list);

// One "loadingDataFinished" as its observer saw it.
struct Finish {
    bool onMainThread{false};
    bool databaseNeedsUpdate{false};
    bool fileDownloadAborted{false};
};

// A process as the app runs it, in a scoped home: the store launched from the seed, the
// settings pointing the storage client at a test server, and the main thread played by the
// test's thread. On destruction the cloud check is reset as a new process would find it.
class CloudCheckProcess {
public:
    CloudCheckProcess(const std::string& endpoint, const storage::StaticCredentials& credentials);
    ~CloudCheckProcess();
    CloudCheckProcess(const CloudCheckProcess&) = delete;
    CloudCheckProcess& operator=(const CloudCheckProcess&) = delete;

    // What the splash screen does when its view loads, then waits for that check to end.
    Finish connectAndWait();
    // The application becomes active again, then waits for the check that starts.
    Finish activateAndWait();
    // The application becomes active again; returns at once.
    static void activate();
    // Drains the main queue until one more "loadingDataFinished" has come and no check runs,
    // then a little longer to see that no second one comes.
    Finish waitForCheckEnd();

    int finishCount() const;
    std::vector<std::string> storedNames() const;
    std::filesystem::path documents() const;

private:
    datatest::LaunchedApp m_app;
    mutable std::mutex m_mutex;
    std::vector<Finish> m_finishes;
    std::size_t m_seen{0};
};

void setFlag(const char* key, bool value);
bool flag(const char* key);

void writeFile(const std::filesystem::path& file, const std::string& content);
std::string readFile(const std::filesystem::path& file);
void setModificationTime(const std::filesystem::path& file, std::chrono::sys_seconds time);
std::chrono::sys_seconds utc(int year, unsigned month, unsigned day);
// Every entry below the folder, relative to it, except the store's own files.
std::vector<std::string> entriesBesideTheStore(const std::filesystem::path& folder);

} // namespace awstest
