#pragma once

#include <string_view>

namespace storage {

// Writes one line to the console (standard error), prefixed so its source is plain. Never given
// a key or a secret.
void consoleLine(std::string_view text);

} // namespace storage
