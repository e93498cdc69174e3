#include "platform/foundation/Bundle.h"

#include "platform/foundation/KeyValueFile.h"

#include <algorithm>
#include <cstdlib>

#ifndef TF_DEFAULT_BUNDLE_DIR
#define TF_DEFAULT_BUNDLE_DIR "bundle"
#endif

namespace foundation {

namespace {

std::mutex g_languagesMutex;
std::vector<std::string> g_languagesOverride;

std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A table's values with their escapes ("\n" a line break) taken out; a file that cannot be
// read gives no entries.
std::map<std::string, std::string> readTable(const std::filesystem::path& file) {
    std::map<std::string, std::string> entries;
    for (const auto& pair : readKeyValueFile(file).pairs) {
        entries[pair.key] = unescaped(pair.value);
    }
    return entries;
}

} // namespace

Bundle& Bundle::mainBundle() {
    static Bundle bundle{[] {
        const char* dir = std::getenv(environmentVariable);
        return std::filesystem::path{dir && *dir ? dir : TF_DEFAULT_BUNDLE_DIR};
    }()};
    return bundle;
}

Bundle::Bundle(std::filesystem::path root) : m_root{std::move(root)} {}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name,
                                                             const std::string& type) const {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return std::nullopt;
    }
    auto path = m_root / (type.empty() ? name : name + "." + type);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    return path;
}

const std::map<std::string, std::string>& Bundle::table(const std::string& language) const {
    std::lock_guard lock{m_mutex};
    auto [found, inserted] = m_tables.try_emplace(language);
    if (inserted) {
        found->second = readTable(m_root / "strings" / (language + ".strings"));
    }
    return found->second;
}

std::string Bundle::localization() const {
    auto has = [&](const std::string& language) {
        std::error_code ec;
        return std::filesystem::exists(m_root / "strings" / (language + ".strings"), ec);
    };
    for (const auto& preferred : preferredLanguages()) {
        const auto language = primaryLanguage(preferred);
        if (language.empty()) {
            continue;
        }
        if (has(language)) {
            return language;
        }
        // Norwegian in either written form reads the Bokmål table.
        if ((language == "no" || language == "nn") && has("nb")) {
            return "nb";
        }
    }
    return developmentLanguage;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value) const {
    const auto& strings = table(localization());
    if (const auto found = strings.find(key); found != strings.end()) {
        return found->second;
    }
    return value.empty() ? key : value;
}

std::optional<std::string> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    const auto info = readTable(m_root / "Info.txt");
    const auto setting = info.find(key);
    if (setting == info.end()) {
        return std::nullopt;
    }
    const auto& strings = table(localization());
    const auto localized = strings.find(key);
    return localized != strings.end() ? localized->second : setting->second;
}

std::vector<std::string> preferredLanguages() {
    {
        std::lock_guard lock{g_languagesMutex};
        if (!g_languagesOverride.empty()) {
            return g_languagesOverride;
        }
    }
    std::vector<std::string> languages;
    auto add = [&](const std::string& code) {
        if (!code.empty() &&
            std::find(languages.begin(), languages.end(), code) == languages.end()) {
            languages.push_back(code);
        }
    };
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string all{list};
        for (std::size_t start = 0; start <= all.size();) {
            const auto colon = std::min(all.find(':', start), all.size());
            add(primaryLanguage(all.substr(start, colon - start)));
            start = colon + 1;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* locale = std::getenv(name); locale && *locale) {
            add(primaryLanguage(locale));
            break;
        }
    }
    if (languages.empty()) {
        languages.push_back("en");
    }
    return languages;
}

std::string primaryLanguage(const std::string& preferred) {
    std::string language = preferred.substr(0, preferred.find_first_of("-_.@"));
    if (language == "C" || language == "POSIX") {
        return {};
    }
    // A subtag is ASCII letters only; anything else is no language, nor a path to a table.
    for (char& c : language) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c < 'a' || c > 'z') {
            return {};
        }
    }
    return language;
}

void setPreferredLanguagesOverride(std::vector<std::string> languages) {
    std::lock_guard lock{g_languagesMutex};
    g_languagesOverride = std::move(languages);
}

} // namespace foundation
