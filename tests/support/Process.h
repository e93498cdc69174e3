#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// A program that a test starts with exactly the arguments and environment it gives ("NAME=value"
// entries), its standard output and error into files (one file for both when the two paths are
// the same). What is still running when this goes is killed.
class Process {
public:
    using Clock = std::chrono::steady_clock;

    // `endsWithTheTest`: the system ends the program with SIGTERM when the thread that started
    // it ends, so that a server outlives no test process that dies first.
    Process(std::vector<std::string> arguments, const std::vector<std::string>& environment,
            const std::filesystem::path& out, const std::filesystem::path& err,
            bool endsWithTheTest = false);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False, with the reason in startError(), when the program could not be started; a program
    // that cannot be run at all ends at once with exit code 127.
    bool started() const { return m_pid > 0; }
    const std::string& startError() const { return m_startError; }
    pid_t pid() const { return m_pid; }

    // Whether the program has ended by now, or by the deadline.
    bool ended();
    bool waitUntil(Clock::time_point deadline);
    // SIGKILL, then its end: true when the program was still running, so that the kill ended it.
    bool kill();
    // SIGTERM, and SIGKILL when the program has not ended after `grace`.
    void stop(std::chrono::milliseconds grace);

    // Set once the program has ended: by exit, or by a signal.
    std::optional<int> exitCode() const;
    std::optional<int> signal() const;

private:
    pid_t m_pid{-1};
    bool m_ended{false};
    bool m_statusKnown{true};
    int m_status{0};
    std::string m_startError;
};

// This test process's own environment, as "NAME=value" entries.
std::vector<std::string> environmentOfThisProcess();

// The text of a file, or empty when it cannot be read.
std::string fileText(const std::filesystem::path& file);

} // namespace testsupport
