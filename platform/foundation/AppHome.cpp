#include "platform/foundation/AppHome.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace foundation {

namespace {

std::mutex g_mutex;
std::optional<std::filesystem::path> g_root;

std::filesystem::path defaultRoot() {
    if (const char* home = std::getenv(AppHome::environmentVariable); home && *home) {
        return home;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path{xdg} / "transmitter-finder";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path{home} / ".local" / "share" / "transmitter-finder";
    }
    return std::filesystem::current_path() / ".transmitter-finder";
}

std::filesystem::path made(std::filesystem::path dir) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

} // namespace

bool AppHome::configureFromArguments(std::vector<std::string>& arguments, std::string& error) {
    // Every --home is taken out, so that none is left to look like an unknown flag; the last
    // one wins.
    for (auto it = arguments.begin(); it != arguments.end();) {
        std::string value;
        if (*it == flag) {
            if (std::next(it) == arguments.end()) {
                error = "--home needs a folder";
                return false;
            }
            value = *std::next(it);
            if (value.starts_with("--")) {
                error = "--home needs a folder, not the flag \"" + value + "\"";
                return false;
            }
            it = arguments.erase(it, std::next(it, 2));
        } else if (it->starts_with(std::string{flag} + "=")) {
            value = it->substr(std::string{flag}.size() + 1);
            it = arguments.erase(it);
        } else {
            ++it;
            continue;
        }
        if (value.empty()) {
            error = "--home needs a folder";
            return false;
        }
        setRoot(value);
    }
    return true;
}

void AppHome::setRoot(std::filesystem::path root) {
    std::lock_guard lock{g_mutex};
    g_root = std::filesystem::absolute(root);
}

std::filesystem::path AppHome::root() {
    std::lock_guard lock{g_mutex};
    if (!g_root) {
        g_root = std::filesystem::absolute(defaultRoot());
    }
    return made(*g_root);
}

std::filesystem::path AppHome::documentsDirectory() {
    return made(root() / "Documents");
}
std::filesystem::path AppHome::cachesDirectory() {
    return made(root() / "Caches");
}
std::filesystem::path AppHome::defaultsFile() {
    return root() / "defaults.ini";
}
std::filesystem::path AppHome::settingsFile() {
    return root() / "settings.ini";
}

} // namespace foundation
