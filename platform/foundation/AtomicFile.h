#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace foundation {

// Replaces the file with the contents through a temporary file beside it, flushed to disk
// and renamed over it, so readers see the old or the new contents and never a mix.
// The folder is made when missing. On failure the old file is untouched and no temporary
// file remains; the reason is in error.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string& error);

} // namespace foundation
