#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>

namespace storage_test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// test ends.
class StorageTestFolder {
public:
    StorageTestFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tf-storage-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error{"no temporary folder"};
        }
        m_path = pattern;
    }
    ~StorageTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    StorageTestFolder(const StorageTestFolder&) = delete;
    StorageTestFolder& operator=(const StorageTestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // The names of all entries, hidden ones and those in subfolders included, relative to the
    // folder: what a download left behind.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator{m_path}) {
            names.insert(std::filesystem::relative(entry.path(), m_path).string());
        }
        return names;
    }

private:
    std::filesystem::path m_path{};
};

inline void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out{file, std::ios::binary | std::ios::trunc};
    out << content;
    if (!out) {
        throw std::runtime_error{"cannot write " + file.string()};
    }
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in{file, std::ios::binary};
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace storage_test
