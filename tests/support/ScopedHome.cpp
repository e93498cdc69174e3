#include "tests/support/ScopedHome.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

std::filesystem::path makeTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tf-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error{"cannot make a temporary folder"};
    }
    return pattern;
}

} // namespace

ScopedDirectory::ScopedDirectory() : m_path{makeTemporaryDirectory()} {}

ScopedDirectory::~ScopedDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedHome::ScopedHome() : m_root{makeTemporaryDirectory()} {
    foundation::AppHome::setRoot(m_root);
    foundation::UserDefaults::resetStandardUserDefaults();
}

ScopedHome::~ScopedHome() {
    foundation::UserDefaults::resetStandardUserDefaults();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::filesystem::path ScopedHome::documents() const {
    return foundation::AppHome::documentsDirectory();
}

} // namespace testsupport
