#include "platform/foundation/KeyValueFile.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace foundation {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

KeyValueFile readKeyValueFile(const std::filesystem::path& file) {
    KeyValueFile read;
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        read.missing = true;
        return read;
    }
    if (error) {
        read.error = error.message();
        return read;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        read.error = "it is no file";
        return read;
    }
    std::ifstream in{file};
    if (!in.is_open()) {
        read.error = std::generic_category().message(errno);
        return read;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto text = trimmed(line);
        if (text.empty() || text.front() == '#' || text.front() == ';') {
            continue;
        }
        const auto equals = text.find('=');
        auto key = equals == std::string::npos ? std::string{} : trimmed(text.substr(0, equals));
        if (key.empty()) {
            read.otherLines.push_back(number);
            continue;
        }
        read.pairs.push_back({std::move(key), trimmed(text.substr(equals + 1)), number});
    }
    if (in.bad()) {
        read.pairs.clear();
        read.otherLines.clear();
        read.error = "the reading broke off";
    }
    return read;
}

} // namespace foundation
