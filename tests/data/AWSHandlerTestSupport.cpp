#include "tests/data/AWSHandlerTestSupport.h"

#include "data/AWSHandler.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace awstest {

const std::string oldList = "name;latitude;longitude;height;range\n"
                            "Old Alpha;59 54 30;10 45 0;120;40\n"
                            "Old Bravo;60 23 0;5 19 0;80;25\n";

const std::string newList = "name;latitude;longitude;height;range\n"
                            "New Charlie;63 25 0;10 23 0;200;60\n"
                            "New Delta;69 39 0;18 57 0;150;50\n"
                            "New Echo;58 8 0;7 59 0;90;30\n";

std::vector<std::string> namesIn(const std::string& list) {
    std::vector<std::string> names;
    std::istringstream lines{list};
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        names.push_back(line.substr(0, line.find(';')));
    }
    return names;
}

CloudCheckProcess::CloudCheckProcess(const std::string& endpoint,
                                     const storage::StaticCredentials& credentials) {
    // The environment would win over the settings file.
    for (const auto variable : {storage::accessKeyIdVariable, storage::secretAccessKeyVariable,
                                storage::endpointVariable}) {
        const std::string name{variable};
        if (std::getenv(name.c_str()) != nullptr) {
            ::unsetenv(name.c_str());
        }
    }
    EXPECT_TRUE(m_app.launch());
    std::string settings = std::string{storage::endpointName} + " = " + endpoint + "\n";
    if (!credentials.accessKeyId.empty()) {
        settings += std::string{storage::accessKeyIdName} + " = " + credentials.accessKeyId + "\n" +
                    std::string{storage::secretAccessKeyName} + " = " +
                    std::string{credentials.secretAccessKey.reveal()} + "\n";
    }
    writeFile(foundation::AppHome::settingsFile(), settings);
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, "loadingDataFinished", [this](const foundation::Notification&) {
            const Finish finish{dispatch::isMainThread(), flag("databaseNeedsUpdate"),
                                flag("fileDownloadAborted")};
            std::lock_guard lock{m_mutex};
            m_finishes.push_back(finish);
        });
}

CloudCheckProcess::~CloudCheckProcess() {
    EXPECT_TRUE(AWSHandler::resetForTesting(30s)) << "a check was still running";
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

Finish CloudCheckProcess::connectAndWait() {
    AWSHandler::awsConnection();
    return waitForCheckEnd();
}

Finish CloudCheckProcess::activateAndWait() {
    activate();
    return waitForCheckEnd();
}

void CloudCheckProcess::activate() {
    auto& application = ui::Application::sharedApplication();
    application.resignActive();
    application.becomeActive();
}

Finish CloudCheckProcess::waitForCheckEnd() {
    auto& main = dispatch::mainQueue();
    const auto expected = m_seen + 1;
    const bool ended = main.runUntil(
        [&] {
            return finishCount() >= static_cast<int>(expected) &&
                   !AWSHandler::isCloudCheckRunning();
        },
        20s);
    EXPECT_TRUE(ended) << "the check did not end";
    main.runUntil([] { return false; }, 100ms);
    std::lock_guard lock{m_mutex};
    EXPECT_EQ(m_finishes.size(), expected) << "a check ends with exactly one loadingDataFinished";
    m_seen = m_finishes.size();
    return m_finishes.empty() ? Finish{} : m_finishes.back();
}

int CloudCheckProcess::finishCount() const {
    std::lock_guard lock{m_mutex};
    return static_cast<int>(m_finishes.size());
}

std::vector<std::string> CloudCheckProcess::storedNames() const {
    std::vector<std::string> names;
    for (const auto& row : datatest::storedRows()) {
        names.push_back(row.name);
    }
    return names;
}

std::filesystem::path CloudCheckProcess::documents() const {
    return foundation::AppHome::documentsDirectory();
}

void setFlag(const char* key, bool value) {
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setBoolForKey(value, key);
    EXPECT_TRUE(defaults.synchronize());
}

bool flag(const char* key) {
    return foundation::UserDefaults::standardUserDefaults().boolForKey(key);
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out{file, std::ios::binary | std::ios::trunc};
    out << content;
    EXPECT_TRUE(out.good()) << "cannot write " << file;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in{file, std::ios::binary};
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void setModificationTime(const std::filesystem::path& file, std::chrono::sys_seconds time) {
    std::error_code error;
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(time), error);
    EXPECT_FALSE(error) << file << ": " << error.message();
}

std::chrono::sys_seconds utc(int year, unsigned month, unsigned day) {
    return std::chrono::sys_days{std::chrono::year{year} / std::chrono::month{month} /
                                 std::chrono::day{day}};
}

std::vector<std::string> entriesBesideTheStore(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator{folder}) {
        auto name = std::filesystem::relative(entry.path(), folder).string();
        if (!name.starts_with("TransmittersDB.sqlite")) {
            entries.push_back(std::move(name));
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace awstest
