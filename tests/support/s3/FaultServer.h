#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// One scripted answer of the fault server.
struct FaultReply {
    enum class Kind {
        Answer, // a whole answer with this status and body
        CutOff, // announces the whole body, sends its first `sentBytes` and hangs up
        Stall,  // reads the request and never answers, until the client gives up
        Hold,   // announces the whole body, sends its first `sentBytes` and then nothing more,
                // until the client gives up
    };
    Kind kind{Kind::Answer};
    int status{200};
    std::string body{};
    std::size_t sentBytes{0};
    // More header lines of the answer, each ending in "\r\n".
    std::string headers{};

    static FaultReply answer(int status, std::string body);
    // A whole 200 answer that carries a Last-Modified header (an HTTP date).
    static FaultReply dated(std::string body, std::string lastModified);
    static FaultReply cutOff(std::string body, std::size_t sentBytes);
    static FaultReply stall();
    static FaultReply hold(std::string body, std::size_t sentBytes);
};

// A small HTTP server on 127.0.0.1 that gives the faults a real S3 server does not: each
// request gets the next reply of the script, the last one repeating. It keeps every request's
// head, so tests can count attempts and read what was sent.
class FaultServer {
public:
    explicit FaultServer(std::vector<FaultReply> script);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::string endpoint() const; // "http://127.0.0.1:<port>"
    std::size_t requestCount() const;
    std::vector<std::string> requests() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// A loopback port that refuses every connection: bound, never listening, so no other process
// can take it while the test runs.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::string endpoint() const;

private:
    int m_socket{-1};
    int m_port{0};
};

} // namespace testsupport
