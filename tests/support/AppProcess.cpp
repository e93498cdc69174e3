#include "tests/support/AppProcess.h"

#include <thread>

namespace testsupport {

namespace {

// The variables that would change what the app does, taken out of the test's own environment.
bool isLeftOut(const std::string& name) {
    return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
           name == "XDG_DATA_HOME" || name.starts_with("TRANSMITTER_FINDER_");
}

std::vector<std::string> appEnvironment(const std::map<std::string, std::string>& added,
                                        const std::filesystem::path& workFolder) {
    std::map<std::string, std::string> variables;
    for (const auto& entry : environmentOfThisProcess()) {
        const auto equals = entry.find('=');
        if (equals != std::string::npos && !isLeftOut(entry.substr(0, equals))) {
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
    }
    variables["TRANSMITTER_FINDER_BUNDLE"] = TF_BUNDLE_DIR;
    variables["XDG_RUNTIME_DIR"] = workFolder.string();
    for (const auto& [name, value] : added) {
        if (value.empty()) {
            variables.erase(name);
        } else {
            variables[name] = value;
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<std::string> withTheApp(std::vector<std::string> launcher,
                                    const std::vector<std::string>& arguments) {
    launcher.emplace_back(TF_APP_BINARY);
    launcher.insert(launcher.end(), arguments.begin(), arguments.end());
    return launcher;
}

} // namespace

AppProcess::AppProcess(std::vector<std::string> arguments,
                       std::map<std::string, std::string> environment,
                       const std::filesystem::path& workFolder, std::vector<std::string> launcher)
    : m_out{workFolder / "stdout.txt"}, m_err{workFolder / "stderr.txt"},
      m_process{withTheApp(std::move(launcher), arguments), appEnvironment(environment, workFolder),
                m_out, m_err} {}

bool AppProcess::waitForLog(const std::string& text, Process::Clock::time_point deadline) {
    while (Process::Clock::now() < deadline) {
        if (log().find(text) != std::string::npos) {
            return true;
        }
        if (!started() || ended()) {
            return log().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    return false;
}

bool AppProcess::waitForExit(Process::Clock::time_point deadline) {
    return m_process.waitUntil(deadline) && m_process.exitCode() == 0;
}

std::string AppProcess::log() const {
    return fileText(m_out) + fileText(m_err);
}

AppRun AppProcess::wait(std::chrono::seconds limit) {
    AppRun run;
    if (!started()) {
        run.err = "the app could not be started: " + m_process.startError();
        return run;
    }
    run.timedOut = !m_process.waitUntil(Process::Clock::now() + limit);
    if (run.timedOut) {
        m_process.kill();
    } else {
        run.exitCode = m_process.exitCode();
        run.signal = m_process.signal();
    }
    run.out = fileText(m_out);
    run.err = fileText(m_err);
    return run;
}

AppRun AppProcess::run(std::vector<std::string> arguments,
                       std::map<std::string, std::string> environment,
                       const std::filesystem::path& workFolder, std::chrono::seconds limit,
                       std::vector<std::string> launcher) {
    AppProcess process{std::move(arguments), std::move(environment), workFolder,
                       std::move(launcher)};
    return process.wait(limit);
}

} // namespace testsupport
