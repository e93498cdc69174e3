#pragma once

#include "tests/support/AppProcess.h"

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

using testsupport::AppProcess;
using testsupport::AppRun;

// How the run ended, with its console output: for a failed expectation's message.
std::string describeRun(const AppRun& run);

// The text of a file, or empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

// The system's reason for an error in the language of this test's environment, which the app
// runs in too (the C library may speak that language, as its Norwegian messages do).
std::string systemReason(int error);

// The snapshots' text descriptions in a folder, in the order they were written.
std::vector<std::filesystem::path> descriptions(const std::filesystem::path& folder);

// The description of the snapshot NAME (written as NNN-NAME.txt), or empty when there is none.
std::filesystem::path descriptionNamed(const std::filesystem::path& folder,
                                       const std::string& name);
// The first line of each description in a folder, after the snapshot's name without its
// number: "map: screen MapViewController".
std::vector<std::string> screensOf(const std::filesystem::path& folder);

} // namespace apptest
