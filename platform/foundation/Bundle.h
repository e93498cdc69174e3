#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// The app's resources: files by name and type, and the localised string tables
// (strings/<language>.strings, "key = text" lines, \n and \\ escaped).
// The main bundle is the folder the build made (TRANSMITTER_FINDER_BUNDLE moves it).
class Bundle {
public:
    static constexpr const char* environmentVariable = "TRANSMITTER_FINDER_BUNDLE";
    // The tables the app ships, in the order used when no preferred language matches.
    static constexpr const char* developmentLanguage = "en";

    static Bundle& mainBundle();

    explicit Bundle(std::filesystem::path root);

    const std::filesystem::path& root() const { return m_root; }

    // The file <name>.<type> at the top of the bundle, or nothing when absent.
    std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                         const std::string& type) const;
    std::optional<std::filesystem::path> urlForResource(const std::string& name,
                                                        const std::string& extension) const {
        return pathForResource(name, extension);
    }

    // The text for the key in the table of the best language; a missing key gives the value,
    // or the key itself when the value is empty.
    std::string localizedString(const std::string& key, const std::string& value = {}) const;
    // The table's language chosen for the preferred languages.
    std::string localization() const;

    // The app's setting of that key in Info.txt ("key = value" lines), in the words of the
    // chosen language's table when that has the key too: the texts the platform shows for the
    // app, such as the reason it gives for wanting the position. Nothing when Info.txt has no
    // such setting.
    std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;

private:
    const std::map<std::string, std::string>& table(const std::string& language) const;

    std::filesystem::path m_root;
    mutable std::mutex m_mutex;
    mutable std::map<std::string, std::map<std::string, std::string>> m_tables;
};

// The user's languages, most preferred first: the override as given (the simulated device's
// language, as a phone names it, "nb-NO" say), else two- or three-letter codes ("nb", "en")
// from LANGUAGE, LC_ALL, LC_MESSAGES and LANG. Never empty: "en" when nothing is set.
std::vector<std::string> preferredLanguages();
void setPreferredLanguagesOverride(std::vector<std::string> languages);

// The language a preferred language or locale names: its primary subtag in lower case, so that
// "nb-NO", "nb_NO.UTF-8", "nb@euro" and "NB" all give "nb". Empty for "C", "POSIX" and a
// subtag that is not all letters, which name none. The string tables and the help page are
// chosen by it.
std::string primaryLanguage(const std::string& preferred);

} // namespace foundation
