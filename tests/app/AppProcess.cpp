#include "AppProcess.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <sstream>

namespace apptest {

std::string describeRun(const AppRun& run) {
    std::ostringstream text;
    text << (run.timedOut   ? "timed out"
             : run.exitCode ? "exit " + std::to_string(*run.exitCode)
             : run.signal   ? "signal " + std::to_string(*run.signal)
                            : "no end")
         << "\n--- stdout\n"
         << run.out << "--- stderr\n"
         << run.err;
    return text.str();
}

std::string readFile(const std::filesystem::path& file) {
    return testsupport::fileText(file);
}

std::string systemReason(int error) {
    const locale_t environment = ::newlocale(LC_ALL_MASK, "", locale_t{});
    if (environment == locale_t{}) {
        return std::strerror(error); // the app, too, keeps the C locale's words
    }
    std::string reason = ::strerror_l(error, environment);
    ::freelocale(environment);
    return reason;
}

std::vector<std::filesystem::path> descriptions(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator{folder, error}) {
        if (entry.path().extension() == ".txt") {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::filesystem::path descriptionNamed(const std::filesystem::path& folder,
                                       const std::string& name) {
    for (const auto& file : descriptions(folder)) {
        if (file.stem().string().substr(4) == name) {
            return file;
        }
    }
    return {};
}

std::vector<std::string> screensOf(const std::filesystem::path& folder) {
    std::vector<std::string> screens;
    for (const auto& file : descriptions(folder)) {
        std::istringstream text{readFile(file)};
        std::string line;
        std::getline(text, line);
        screens.push_back(file.stem().string().substr(4) + ": " + line);
    }
    return screens;
}

} // namespace apptest
