#include "tests/support/s3/FaultServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport {
namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error{"fault server: " + what + ": " + std::strerror(errno)};
}

// A socket bound to 127.0.0.1 on a port the system picks.
int boundLoopbackSocket(int& port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        fail("no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(socket);
        fail("no loopback port");
    }
    port = ntohs(address.sin_port);
    return socket;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

FaultReply FaultReply::answer(int status, std::string body) {
    return FaultReply{Kind::Answer, status, std::move(body), 0};
}

FaultReply FaultReply::dated(std::string body, std::string lastModified) {
    return FaultReply{Kind::Answer, 200, std::move(body), 0,
                      "Last-Modified: " + std::move(lastModified) + "\r\n"};
}

FaultReply FaultReply::cutOff(std::string body, std::size_t sentBytes) {
    return FaultReply{Kind::CutOff, 200, std::move(body), sentBytes};
}

FaultReply FaultReply::stall() {
    return FaultReply{Kind::Stall, 0, {}, 0};
}

FaultReply FaultReply::hold(std::string body, std::size_t sentBytes) {
    return FaultReply{Kind::Hold, 200, std::move(body), sentBytes};
}

struct FaultServer::State {
    int listening{-1};
    int wake{-1};
    int port{0};
    std::vector<FaultReply> script{};
    mutable std::mutex mutex{};
    std::vector<std::string> requests{};
    std::thread thread{};

    // Waits until `socket` can be read or the server stops; false when it stops.
    bool waitReadable(int socket) const {
        pollfd watched[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(watched, 2, -1);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            return ready > 0 && (watched[1].revents & POLLIN) == 0;
        }
    }

    static void sendAll(int socket, std::string_view data) {
        while (!data.empty()) {
            const ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent <= 0) {
                return; // the client went away; that is its business
            }
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    void serve(int connection) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!waitReadable(connection)) {
                return;
            }
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        FaultReply reply;
        {
            std::lock_guard lock{mutex};
            reply = script[std::min(requests.size(), script.size() - 1)];
            requests.push_back(head);
        }
        // Until the client hangs up (recv gives 0) or the server stops.
        const auto waitForHangUp = [&] {
            while (waitReadable(connection) && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
            }
        };
        if (reply.kind == FaultReply::Kind::Stall) {
            waitForHangUp();
            return;
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                                   reasonPhrase(reply.status) +
                                   "\r\nContent-Type: application/xml\r\nContent-Length: " +
                                   std::to_string(reply.body.size()) + "\r\n" + reply.headers +
                                   "Connection: close\r\n\r\n";
        sendAll(connection, answer);
        const bool partly =
            reply.kind == FaultReply::Kind::CutOff || reply.kind == FaultReply::Kind::Hold;
        sendAll(connection, partly ? std::string_view{reply.body}.substr(0, reply.sentBytes)
                                   : std::string_view{reply.body});
        if (reply.kind == FaultReply::Kind::Hold) {
            waitForHangUp();
        }
    }

    void run() {
        while (waitReadable(listening)) {
            const int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            serve(connection);
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }
};

FaultServer::FaultServer(std::vector<FaultReply> script) : m_state{std::make_shared<State>()} {
    if (script.empty()) {
        throw std::invalid_argument{"fault server: the script is empty"};
    }
    m_state->script = std::move(script);
    m_state->listening = boundLoopbackSocket(m_state->port);
    if (::listen(m_state->listening, 16) != 0) {
        ::close(m_state->listening);
        fail("cannot listen");
    }
    m_state->wake = ::eventfd(0, EFD_CLOEXEC);
    if (m_state->wake < 0) {
        ::close(m_state->listening);
        fail("no eventfd");
    }
    m_state->thread = std::thread{[state = m_state] { state->run(); }};
}

FaultServer::~FaultServer() {
    const std::uint64_t one = 1;
    if (::write(m_state->wake, &one, sizeof one) != sizeof one) {
        // Cannot happen for an eventfd below its limit; the join below would then hang, so
        // make it loud.
        std::terminate();
    }
    m_state->thread.join();
    ::close(m_state->listening);
    ::close(m_state->wake);
}

std::string FaultServer::endpoint() const {
    return "http://127.0.0.1:" + std::to_string(m_state->port);
}

std::size_t FaultServer::requestCount() const {
    std::lock_guard lock{m_state->mutex};
    return m_state->requests.size();
}

std::vector<std::string> FaultServer::requests() const {
    std::lock_guard lock{m_state->mutex};
    return m_state->requests;
}

RefusingPort::RefusingPort() {
    m_socket = boundLoopbackSocket(m_port);
}

RefusingPort::~RefusingPort() {
    ::close(m_socket);
}

std::string RefusingPort::endpoint() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

} // namespace testsupport
