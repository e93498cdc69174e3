#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/KeyValueFile.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace foundation {

namespace {

std::mutex g_standardMutex;
std::unique_ptr<UserDefaults> g_standard;

} // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
    std::lock_guard lock{g_standardMutex};
    if (!g_standard) {
        g_standard = std::make_unique<UserDefaults>(AppHome::defaultsFile());
    }
    return *g_standard;
}

void UserDefaults::resetStandardUserDefaults() {
    std::lock_guard lock{g_standardMutex};
    g_standard.reset();
}

UserDefaults::UserDefaults(std::filesystem::path file) : m_file{std::move(file)} {
    // A process that ended inside a synchronize may have left its temporary file, where the
    // file system gives it a name.
    removeLeftoverReplacements(m_file);
    load();
}

void UserDefaults::load() {
    const auto read = readKeyValueFile(m_file);
    if (!read.error.empty()) {
        std::fprintf(stderr, "User defaults cannot be read from %s (%s); they start empty\n",
                     m_file.c_str(), read.error.c_str());
    }
    for (const auto& pair : read.pairs) {
        if (pair.value == "true" || pair.value == "false") {
            m_values[pair.key] = pair.value == "true";
        }
    }
}

bool UserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard lock{m_mutex};
    const auto found = m_values.find(key);
    return found != m_values.end() && found->second;
}

void UserDefaults::setBoolForKey(bool value, const std::string& key) {
    std::lock_guard lock{m_mutex};
    m_values[key] = value;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock{m_mutex};
    std::ostringstream text;
    for (const auto& [key, value] : m_values) {
        text << key << " = " << (value ? "true" : "false") << '\n';
    }
    std::string error;
    if (!writeFileAtomically(m_file, text.str(), error)) {
        std::fprintf(stderr, "User defaults not saved: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace foundation
