#include "AppProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace apptest {

namespace {

// The variables that would change what the app does, taken out of the test's own environment.
bool isLeftOut(const std::string& name) {
    return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
           name == "XDG_DATA_HOME" || name.starts_with("TRANSMITTER_FINDER_");
}

} // namespace

AppProcess::AppProcess(std::vector<std::string> arguments,
                       std::map<std::string, std::string> environment,
                       std::filesystem::path workFolder)
    : m_out{workFolder / "stdout.txt"}, m_err{workFolder / "stderr.txt"} {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text{*entry};
        const auto equals = text.find('=');
        if (equals != std::string::npos && !isLeftOut(text.substr(0, equals))) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    variables["TRANSMITTER_FINDER_BUNDLE"] = TF_BUNDLE_DIR;
    variables["XDG_RUNTIME_DIR"] = workFolder.string();
    for (auto& [name, value] : environment) {
        if (value.empty()) {
            variables.erase(name);
        } else {
            variables[name] = value;
        }
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : variables) {
        envText.push_back(name + "=" + value);
    }
    arguments.insert(arguments.begin(), TF_APP_BINARY);
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : envText) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        if (out >= 0) {
            ::close(out);
        }
        if (err >= 0) {
            ::close(err);
        }
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
}

AppProcess::~AppProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

AppRun AppProcess::wait(std::chrono::seconds limit) {
    AppRun run;
    if (m_pid <= 0) {
        run.err = "the app could not be started";
        return run;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const int done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            run.err = std::string{"waitpid: "} + std::strerror(errno);
            m_pid = -1;
            return run;
        }
        if (std::chrono::steady_clock::now() >= end) {
            run.timedOut = true;
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{50});
    }
    m_pid = -1;
    if (!run.timedOut && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (!run.timedOut && WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.out = readFile(m_out);
    run.err = readFile(m_err);
    return run;
}

AppRun AppProcess::run(std::vector<std::string> arguments,
                       std::map<std::string, std::string> environment,
                       const std::filesystem::path& workFolder, std::chrono::seconds limit) {
    AppProcess process{std::move(arguments), std::move(environment), workFolder};
    return process.wait(limit);
}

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
    std::ifstream in{file};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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
