#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// Whether a file made in the folder can stay without a name until it is complete: the file
// system takes unnamed files and /proc is there to name them at the end. Throws when this
// program runs with the library that refuses unnamed files (see
// tf_add_gtest_on_the_named_road) and they work all the same, so that a library that did not
// take cannot leave the named road untried.
bool unnamedFilesWorkIn(const std::filesystem::path& folder);

// The processes started while the object lives have the library loaded.
class UnnamedFilesRefusedForChildren {
public:
    UnnamedFilesRefusedForChildren();
    ~UnnamedFilesRefusedForChildren();
    UnnamedFilesRefusedForChildren(const UnnamedFilesRefusedForChildren&) = delete;
    UnnamedFilesRefusedForChildren& operator=(const UnnamedFilesRefusedForChildren&) = delete;

private:
    std::optional<std::string> m_preload;
    std::optional<std::string> m_asanOptions;
};

// Waits until some process has a file open in the folder, unnamed or with a name that starts
// with `prefix`, that holds at least `bytes` bytes: the moment a writer is midway. Its name
// ("" for an unnamed file), or nothing when the deadline came first.
std::optional<std::string> waitForFileBeingWritten(const std::filesystem::path& folder,
                                                   const std::string& prefix, std::size_t bytes,
                                                   std::chrono::steady_clock::time_point deadline);

// Runs `body` on a thread of its own whose mount namespace has no /proc, as a container may
// have; the threads it starts share that view. "" when the body returned "", else what it or
// the setting up told.
std::string withoutProc(const std::function<std::string()>& body);

} // namespace testsupport
