#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

// How a run of the app ended.
struct AppRun {
    bool timedOut{false};
    // Set when the process exited; `signal` when a signal ended it.
    std::optional<int> exitCode;
    std::optional<int> signal;
    std::string out;
    std::string err;
};

// The app's own binary, started with a clean environment: no display, no home, no cloud
// settings, the build's bundle; `environment` adds to it (an empty value removes a variable).
class AppProcess {
public:
    AppProcess(std::vector<std::string> arguments, std::map<std::string, std::string> environment,
               std::filesystem::path workFolder);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Waits for the end, killing the process after `limit`.
    AppRun wait(std::chrono::seconds limit);

    // Starts the app and waits for it.
    static AppRun run(std::vector<std::string> arguments,
                      std::map<std::string, std::string> environment,
                      const std::filesystem::path& workFolder,
                      std::chrono::seconds limit = std::chrono::seconds{120});

private:
    std::filesystem::path m_out;
    std::filesystem::path m_err;
    int m_pid{-1};
};

// How the run ended, with its console output: for a failed expectation's message.
std::string describeRun(const AppRun& run);

// The text of a file, or empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

// The snapshots' text descriptions in a folder, in the order they were written.
std::vector<std::filesystem::path> descriptions(const std::filesystem::path& folder);

// The description of the snapshot NAME (written as NNN-NAME.txt), or empty when there is none.
std::filesystem::path descriptionNamed(const std::filesystem::path& folder,
                                       const std::string& name);
// The first line of each description in a folder, after the snapshot's name without its
// number: "map: screen MapViewController".
std::vector<std::string> screensOf(const std::filesystem::path& folder);

} // namespace apptest
