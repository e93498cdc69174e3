#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace foundation {

// Where the app keeps its files: Documents, the defaults and settings files, caches.
// Defaults to $XDG_DATA_HOME/transmitter-finder (~/.local/share/transmitter-finder); the
// environment variable TRANSMITTER_FINDER_HOME or the flag --home DIR moves all of it.
class AppHome {
public:
    static constexpr const char* environmentVariable = "TRANSMITTER_FINDER_HOME";
    static constexpr const char* flag = "--home";

    // The root chosen by --home (which wins; given twice, the last) or the environment.
    // Removes every --home and its value from the arguments. Returns false with a message when
    // a --home has no value, or a flag in its place.
    static bool configureFromArguments(std::vector<std::string>& arguments, std::string& error);
    static void setRoot(std::filesystem::path root);

    static std::filesystem::path root();
    // Each is made on first use.
    static std::filesystem::path documentsDirectory();
    static std::filesystem::path cachesDirectory();
    static std::filesystem::path defaultsFile();
    static std::filesystem::path settingsFile();
};

} // namespace foundation
