#include "tests/support/Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

int openForOutput(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

} // namespace

Process::Process(std::vector<std::string> arguments, const std::vector<std::string>& environment,
                 const std::filesystem::path& out, const std::filesystem::path& err,
                 bool endsWithTheTest) {
    // Everything the child needs is made before the fork: the test may run threads of its own.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries{environment};
    std::vector<char*> envp;
    for (auto& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    if (arguments.empty()) {
        m_startError = "no program to start";
        return;
    }
    const int outFile = openForOutput(out);
    const int errFile = err == out ? outFile : openForOutput(err);
    if (outFile < 0 || errFile < 0) {
        m_startError = "cannot open " + (outFile < 0 ? out : err).string() +
                       " for the output: " + std::strerror(errno);
    } else {
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls here.
            if (endsWithTheTest) {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != parent) {
                    ::_exit(126);
                }
            }
            ::dup2(outFile, STDOUT_FILENO);
            ::dup2(errFile, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (m_pid < 0) {
            m_startError = std::string{"fork: "} + std::strerror(errno);
        }
    }
    for (const int file : {outFile, errFile == outFile ? -1 : errFile}) {
        if (file >= 0) {
            ::close(file);
        }
    }
}

Process::~Process() {
    if (started() && !ended()) {
        kill();
    }
}

bool Process::ended() {
    if (!started() || m_ended) {
        return m_ended;
    }
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
        m_status = status;
        m_ended = true;
    } else if (done < 0 && errno == ECHILD) {
        // Someone else waited for it: it has ended, how is not known.
        m_ended = true;
        m_statusKnown = false;
    }
    return m_ended;
}

bool Process::waitUntil(Clock::time_point deadline) {
    while (!ended() && started() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
    return ended();
}

bool Process::kill() {
    if (!started() || ended()) {
        return false;
    }
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
    }
    m_ended = true;
    return true;
}

void Process::stop(std::chrono::milliseconds grace) {
    if (!started() || ended()) {
        return;
    }
    ::kill(m_pid, SIGTERM);
    if (!waitUntil(Clock::now() + grace)) {
        kill();
    }
}

std::optional<int> Process::exitCode() const {
    if (m_ended && m_statusKnown && WIFEXITED(m_status)) {
        return WEXITSTATUS(m_status);
    }
    return std::nullopt;
}

std::optional<int> Process::signal() const {
    if (m_ended && m_statusKnown && WIFSIGNALED(m_status)) {
        return WTERMSIG(m_status);
    }
    return std::nullopt;
}

std::vector<std::string> environmentOfThisProcess() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in{file, std::ios::binary};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testsupport
