#pragma once

#include "tests/support/Process.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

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
// settings, the build's bundle, the work folder as its runtime folder; `environment` adds to it
// (an empty value removes a variable). Its output goes to stdout.txt and stderr.txt in the work
// folder. A launcher, when given, is the command that the app is run through (`setpriv ... --`).
class AppProcess {
public:
    AppProcess(std::vector<std::string> arguments, std::map<std::string, std::string> environment,
               const std::filesystem::path& workFolder, std::vector<std::string> launcher = {});

    bool started() const { return m_process.started(); }
    // Whether the app has ended by now.
    bool ended() { return m_process.ended(); }
    // Whether the app's console output holds the text by the deadline; false too when the app
    // has ended without it.
    bool waitForLog(const std::string& text, Process::Clock::time_point deadline);
    // Whether the app ended by itself with exit code 0 by the deadline.
    bool waitForExit(Process::Clock::time_point deadline);
    // SIGKILL; true when the app was still running, so that the kill ended it.
    bool kill() { return m_process.kill(); }
    // Its console output so far, the standard output first.
    std::string log() const;

    // Waits for the end, killing the process after `limit`.
    AppRun wait(std::chrono::seconds limit);

    // Starts the app and waits for it.
    static AppRun run(std::vector<std::string> arguments,
                      std::map<std::string, std::string> environment,
                      const std::filesystem::path& workFolder,
                      std::chrono::seconds limit = std::chrono::seconds{120},
                      std::vector<std::string> launcher = {});

private:
    std::filesystem::path m_out;
    std::filesystem::path m_err;
    Process m_process;
};

} // namespace testsupport
