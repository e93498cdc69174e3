#pragma once

#include "platform/storage/Outcome.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace storage {

// One object to one local file. The target's folder must exist: the client writes beside the
// target and replaces it only with a complete body, dated by the object's Last-Modified when the
// server gives one.
struct DownloadRequest {
    std::string bucket{};
    std::string key{};
    std::filesystem::path target{};
};

struct DownloadResult {
    std::filesystem::path target{};
    std::uint64_t size{0}; // bytes now at the target
};

using DownloadOutcome = Outcome<DownloadResult>;

// Removes, below the folder, the named files of downloads that were cut off with their
// process; where the filesystem gives unfinished downloads no name there are none. Failures are
// told on the console. Call it only while no download runs into the folder.
void removeUnfinishedDownloads(const std::filesystem::path& folder);

} // namespace storage
