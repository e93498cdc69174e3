#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace foundation {

// Replaces the file with the contents through a temporary file beside it, flushed to disk
// and renamed over it, so readers see the old or the new contents and never a mix. Where the
// file system allows, the temporary file has no name until its rename, so that a process that
// ends in between leaves nothing. The file gets the mode of any file the process makes. The folder
// is made when missing. On failure the old file is untouched and no temporary file remains; the
// reason is in error.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string& error);

// Removes the named temporary files that replacements of the file left beside it when their
// process ended midway. Failures are told on the console. Call it only while no replacement of
// the file is under way.
void removeLeftoverReplacements(const std::filesystem::path& file);

} // namespace foundation
