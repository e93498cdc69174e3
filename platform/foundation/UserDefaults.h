#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace foundation {

// Persisted boolean settings. An absent key reads false. Safe from any thread.
// The file is one "key = true|false" line per key, replaced atomically by synchronize().
class UserDefaults {
public:
    // The defaults of the app's home (AppHome::defaultsFile()), loaded on first use.
    static UserDefaults& standardUserDefaults();
    // Tests that move the home drop what was loaded from the old one.
    static void resetStandardUserDefaults();

    // Clears what an earlier process left of an unfinished write beside the file, then loads it.
    explicit UserDefaults(std::filesystem::path file);

    bool boolForKey(const std::string& key) const;
    void setBoolForKey(bool value, const std::string& key);
    // Writes every value; false (with the reason on the console) when the file could not be
    // written, in which case the previous file is left whole.
    bool synchronize();

    const std::filesystem::path& file() const { return m_file; }

private:
    void load();

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::map<std::string, bool> m_values;
};

} // namespace foundation
